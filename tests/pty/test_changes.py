"""Adding, dropping and updating echoes and the history file, through the real
program: typed at a pseudo-terminal, or fed from a pipe like a batch job."""
import datetime
import os
import resource
import signal
import struct
import subprocess

from harness import BIN, Terminal, run
from records import echo as echo_record, field, history, history_entry, node, records, \
    stored_date, today


# --- files -----------------------------------------------------------------

def echo(tag, group="", status=0, rulefile="", desc=None):
    """A version-3 echo record with the fields these tests look at."""
    return echo_record(tag, desc if desc is not None else "About " + tag, status=status,
                       updated=(1999, 9, 9), group=group, rulefile=rulefile)


def make_dir(tmp_path, recs, defbit=0):
    """A working directory: the default configuration with our identity and
    `defbit`, and a database holding `recs`."""
    run(["X"], cwd=tmp_path)  # creates BRINDLE.CFG with its defaults
    cfg = bytearray((tmp_path / "BRINDLE.CFG").read_bytes())
    cfg[1:149] = node("Jo Moderator", "jo@example.org", 2, 250, 101, 3, "fidonet")
    cfg[149] = defbit
    (tmp_path / "BRINDLE.CFG").write_bytes(bytes(cfg))
    (tmp_path / "BRINDLE.DAT").write_bytes(b"".join(recs))
    for name in ("BRINDLE.LOG", "TALWORTH.HIS"):
        if (tmp_path / name).exists():
            (tmp_path / name).unlink()


def log(tmp_path):
    return (tmp_path / "BRINDLE.LOG").read_bytes().decode("latin-1")


# --- ADD -------------------------------------------------------------------

def answer(t, prompt, keys):
    t.wait_for(prompt)
    t.send(keys, "enter")


def test_add_dialogue(tmp_path):
    make_dir(tmp_path, [echo("AAA")])
    t = Terminal(["ADD"], cwd=tmp_path)
    t.wait_for("Enter areatag    :")
    t.send("new echo")
    # Typed in lower case with a blank: shown as it is stored.
    t.wait_for("Enter areatag    : NEWECHO")
    t.send("enter")
    answer(t, "Enter description:", "A test echo")
    answer(t, "Enter Moderator  :", "Ann Mod")
    answer(t, "ModAddr (z:n/n.n@s) :", "2:250/42")
    answer(t, "Enter email  :", "ann@example.org")
    answer(t, "Enter CoModerator:", "")
    t.wait_for("Long Description :")
    assert "CoMod Addr" not in t.text()
    for line in ("line one", "", "three", "", ""):
        t.wait_for(" > ")
        t.send(line, "enter")
    answer(t, "Traffic (/mon)   :", "120")
    answer(t, "Originating Netw :", "FidoNet")
    answer(t, "Distribution     :", "World")
    t.wait_for("View/edit entry (Y/n)?")
    assert "Added area NEWECHO    A test echo" in t.text()
    assert "add_echo check: Last echoes are , AAA, NEWECHO" in t.text()
    t.send("n")
    t.wait_for("Notify the moderator (Y/n)?")
    t.send("n")
    assert t.wait_exit() == 0

    recs = records(tmp_path)
    assert len(recs) == 2
    r = recs[1]
    assert field(r, 1, 36) == "NEWECHO"
    assert field(r, 37, 72) == "A test echo"
    assert field(r, 329, 36) == "Ann Mod"
    assert struct.unpack("<3H", r[329 + 116:329 + 122]) == (2, 250, 42)
    assert field(r, 329 + 148, 36) == ""          # no co-moderator
    assert r[1370:1370 + 20].split(b"\0")[0] == b"line one  three   "
    assert r[1070] == 1                            # Unlisted without defbit 0x01
    assert struct.unpack("<i", r[1084:1088])[0] == 120
    # The messenger is the configured moderator without the e-mail.
    assert r[181:181 + 148] == node("Jo Moderator", "", 2, 250, 101, 3, "fidonet")
    assert stored_date(r, 1072) == today() and stored_date(r, 1076) == today()
    h = history(tmp_path)
    assert [e[1:] for e in h] == [("History file", "created", "Talworth"),
                                  ("NEWECHO", "added", "Jo Moderator")]


def test_add_existing_tag_asks_update_or_cancel(tmp_path):
    make_dir(tmp_path, [echo("FOO")])
    before = (tmp_path / "BRINDLE.DAT").read_bytes()
    t = Terminal(["ADD"], cwd=tmp_path)
    t.wait_for("Enter areatag    :")
    t.send("foo", "enter")
    t.wait_for("Update/cancel (U/c)?")
    assert 'Area "FOO" already exists' in t.text()
    t.send("c")
    assert t.wait_exit() == 0
    assert (tmp_path / "BRINDLE.DAT").read_bytes() == before


def test_add_with_defbit_active_and_option_a(tmp_path):
    make_dir(tmp_path, [echo("AAA")], defbit=0x01)
    keys = b"ACT\rdesc\r\r\r\r\r\r\r\r\rnn"
    res = run(["-a"], cwd=tmp_path, stdin=keys)
    assert res.returncode == 0
    assert records(tmp_path)[1][1070] == 0


def test_add_gives_up_when_input_ends_before_the_last_answer(tmp_path):
    make_dir(tmp_path, [echo("AAA")])
    before = (tmp_path / "BRINDLE.DAT").read_bytes()
    res = run(["ADD"], cwd=tmp_path, stdin=b"NEWTAG\nSome desc\nMod Name\n")
    # A command that fails ends the run normally, as a failed write does.
    assert res.returncode == 0
    assert b"\nEnd of input: NEWTAG not added" in res.stdout
    assert b"Added area" not in res.stdout
    assert (tmp_path / "BRINDLE.DAT").read_bytes() == before
    assert not (tmp_path / "TALWORTH.HIS").exists()
    assert "End of input: NEWTAG not added" in log(tmp_path)
    assert "Adding echo" not in log(tmp_path)


def full_disk(limit):
    def limit_file_size():
        # Writes past the limit fail as on a full disk (instead of a signal).
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return limit_file_size


def test_add_on_a_full_disk_leaves_the_database_as_it_was(tmp_path):
    make_dir(tmp_path, [echo("AAA"), echo("BBB")])
    before = (tmp_path / "BRINDLE.DAT").read_bytes()
    keys = b"NEW\rdesc\r\r\r\r\r\r\r\r\rnn"
    res = subprocess.run([BIN, "ADD"], cwd=tmp_path, input=keys, capture_output=True,
                         timeout=30, preexec_fn=full_disk(len(before) + 1000))
    # A record that could not be written ends the run with 1, and the
    # console and the log name the database and the system's reason.
    assert res.returncode == 1
    assert b"Can't write area NEW to the database BRINDLE.DAT: File too large" in res.stdout
    assert "Can't write area NEW to the database BRINDLE.DAT: File too large" in log(tmp_path)
    assert b"Added area" not in res.stdout
    assert (tmp_path / "BRINDLE.DAT").read_bytes() == before
    assert not (tmp_path / "TALWORTH.HIS").exists()


# --- DROP ------------------------------------------------------------------

def test_drop_of_an_unknown_tag_changes_nothing(tmp_path):
    make_dir(tmp_path, [echo("FOO")])
    before = (tmp_path / "BRINDLE.DAT").read_bytes()
    quiet = run(["CONVERT"], cwd=tmp_path).stdout   # a command that prints nothing
    res = run(["DROP", "NOPE"], cwd=tmp_path)
    assert res.returncode == 0
    assert res.stdout == quiet
    assert (tmp_path / "BRINDLE.DAT").read_bytes() == before
    assert not (tmp_path / "TALWORTH.HIS").exists()
    assert "Deleting echo NOPE" in log(tmp_path)


def test_drop_keeps_the_record_and_offers_the_submission(tmp_path):
    make_dir(tmp_path, [echo("AAA"), echo("FOO"), echo("ZZZ")])
    t = Terminal(["DROP", "foo"], cwd=tmp_path)
    t.wait_for("Forward this submission (Y/n)?")
    t.send("n")
    assert t.wait_exit() == 0
    recs = records(tmp_path)
    assert len(recs) == 3
    assert recs[1][1070] == 2
    assert stored_date(recs[1], 1334) == today()
    assert recs[0] == echo("AAA") and recs[2] == echo("ZZZ")
    assert history(tmp_path)[1][1:] == ("FOO", "deleted", "Jo Moderator")


def test_option_d_drops(tmp_path):
    make_dir(tmp_path, [echo("FOO")])
    res = run(["-dFOO"], cwd=tmp_path, stdin=b"n")
    assert res.returncode == 0
    assert records(tmp_path)[0][1070] == 2


# --- UPDATE ----------------------------------------------------------------

def test_update_of_a_group_asks_once_per_record(tmp_path):
    make_dir(tmp_path, [echo("AAA", "grp", status=2), echo("BBB", "OTH"), echo("CCC", "GRP", 1)])
    res = run(["UPDATE", "@Grp"], cwd=tmp_path, stdin=b"nn")
    assert res.returncode == 0
    assert res.stdout.count(b"Forward this submission (Y/n)?") == 2
    recs = records(tmp_path)
    assert recs[0][1070] == 0 and recs[2][1070] == 0
    assert stored_date(recs[0], 1076) == today()
    assert recs[1] == echo("BBB", "OTH")
    assert [e[1] for e in history(tmp_path)[1:]] == ["AAA", "CCC"]


def test_update_follow_ups_from_switches(tmp_path):
    make_dir(tmp_path, [echo("FOO")])
    res = run(["UPDATE", "FOO", "/A"], cwd=tmp_path)
    assert b"(Y/n)" not in res.stdout
    assert res.stdout.count(b"Creating fernholm announcment") == 1
    assert b"Updating area FOO" in res.stdout

    res = run(["UPDATE", "FOO", "/YYYN"], cwd=tmp_path)
    assert b"(Y/n)" not in res.stdout
    assert res.stdout.count(b"Sending notification to the moderator of echo FOO") == 2
    assert res.stdout.count(b"Creating fernholm announcment") == 1


def test_update_with_an_unsafe_rule_file_name_never_uses_it(tmp_path):
    # A file that the names would reach, were they used as paths.
    (tmp_path / "x").write_text("not rules\n")
    (tmp_path / "RULES").mkdir()
    (tmp_path / "MAIL").mkdir()
    for name in ("../x", "..\\x"):
        make_dir(tmp_path, [echo("FOO", rulefile=name)])
        stamp = os.stat(tmp_path / "x").st_mtime_ns
        # Rules by position 4 and by the letter R.
        res = run(["UPDATE", "FOO", "/NNNYR"], cwd=tmp_path)
        assert res.returncode == 0
        assert res.stdout.count(b"Can't find " + name.encode() + b" to submit") == 2
        assert (tmp_path / "x").read_text() == "not rules\n"
        assert os.stat(tmp_path / "x").st_mtime_ns == stamp
        for msg in (tmp_path / "MAIL").iterdir():
            subject = msg.read_bytes()[72:144].split(b"\0")[0]
            assert b"/x" not in subject and b"\\x" not in subject   # no file-attach


# --- HISTORY ---------------------------------------------------------------

def sample_history(tmp_path):
    (tmp_path / "TALWORTH.HIS").write_bytes(b"".join([
        history_entry(85, 3, 1, "OLD", "added", "Ann"),
        history_entry(3, 6, 1, "MID", "updated", "Bob"),
        history_entry(datetime.date.today().year, 3, 14, "FOO", "updated", "Jo"),
        history_entry(datetime.date.today().year, 3, 15, "FOO", "deleted", "Jo"),
        history_entry(2099, 7, 1, "3", "added", "Cy"),
    ]))


def report_tags(out):
    return [line.split()[0] for line in out.decode("latin-1").split("\n")
            if line.startswith("    ") and " was " in line]


def test_history_report(tmp_path):
    make_dir(tmp_path, [echo("FOO")])
    sample_history(tmp_path)
    res = run(["HISTORY"], cwd=tmp_path)
    assert res.returncode == 0
    assert report_tags(res.stdout) == ["OLD", "MID", "FOO", "FOO", "3"]
    assert b"on 3/1/1985" in res.stdout and b"on 6/1/2003" in res.stdout
    assert (b"\n    OLD                  was added     by Ann                  on 3/1/1985"
            in res.stdout)

    res = run(["HISTORY", "3/15"], cwd=tmp_path)    # from 15 March this year
    assert report_tags(res.stdout) == ["FOO", "3"]

    res = run(["HISTORY", "3"], cwd=tmp_path)       # one number is a tag
    assert b"Reading history for 3" in res.stdout
    assert report_tags(res.stdout) == ["3"]

    res = run(["HISTORY", "6/1/03", "PACK"], cwd=tmp_path)
    assert report_tags(res.stdout) == []
    assert [e[0] for e in history(tmp_path)] == [
        (2003, 6, 1), (datetime.date.today().year, 3, 14),
        (datetime.date.today().year, 3, 15), (2099, 7, 1)]
    assert not (tmp_path / "TALWORTH.NHS").exists()


def test_history_follows_changes(tmp_path):
    make_dir(tmp_path, [echo("FOO")])
    run(["UPDATE", "FOO", "/"], cwd=tmp_path)
    run(["DROP", "FOO"], cwd=tmp_path, stdin=b"n")
    res = run(["HISTORY", "foo"], cwd=tmp_path)
    y, m, d = today()
    when = ("%d/%d/%d" % (m, d, y)).encode()
    assert report_tags(res.stdout) == ["FOO", "FOO"]
    assert b"was updated   by Jo Moderator         on " + when in res.stdout
    assert b"was deleted   by Jo Moderator         on " + when in res.stdout
