"""COPY, IMPORT and TRAFFIC through the real program: records copied into a
new and an existing database, questions answered at a terminal, another
database imported, traffic counts read from a file."""
import struct

from harness import Terminal, run
from records import config as cfg_record, echo as echo_record, field, history as entries, \
    node, records


def echo(tag, group="", status=0, desc=None, password=""):
    """A version-3 echo record with the fields these tests look at."""
    return echo_record(tag, desc if desc is not None else "About " + tag, status=status,
                       updated=(1999, 9, 9), group=group, password=password)


def config():
    """BRINDLE.CFG naming the database and the log."""
    return cfg_record(listkeeper=node("Jo Moderator"), database="BRINDLE.DAT",
                      logfile="BRINDLE.LOG")


def make_dir(path, recs):
    (path / "BRINDLE.CFG").write_bytes(config())
    (path / "BRINDLE.DAT").write_bytes(b"".join(recs))


def tags(path, name="BRINDLE.DAT"):
    return [field(r, 1, 36) for r in records(path, name)]


def history(path):
    """(tag, action, name) of each entry after the file's first one."""
    return [entry[1:] for entry in entries(path)[1:]]


def log(path):
    return (path / "BRINDLE.LOG").read_bytes().decode("latin-1")


SOURCE = [echo("FIDO_CHAT", "FIDO", password="secret"), echo("FIDO_OLD", "FIDO", status=2),
          echo("GER_TALK", "GER", password="geheim")]


def test_copy_into_a_new_database_and_move(tmp_path):
    make_dir(tmp_path, SOURCE)
    res = run(["COPY", "@fido", "OUT.DAT", "/p"], cwd=tmp_path, stdin=b"")
    assert res.returncode == 0
    out = res.stdout.decode("latin-1")
    assert "\nCopying records in group fido to database OUT.DAT" in out
    assert "\nCopied record FIDO_CHAT to database OUT.DAT" in out
    # With /P the copies are the records byte for byte, deleted one included.
    assert records(tmp_path, "OUT.DAT") == SOURCE[:2]
    assert records(tmp_path) == SOURCE

    # Moving into the same, now existing, database: updated without a question
    # with /U, the source marked deleted, the password not copied.
    res = run(["COPY", "GER*", "OUT.DAT", "/U", "/D"], cwd=tmp_path, stdin=b"")
    assert res.returncode == 0
    out = res.stdout.decode("latin-1")
    assert "(y/n)" not in out and "Moved echo" not in out
    assert tags(tmp_path, "OUT.DAT") == ["FIDO_CHAT", "FIDO_OLD", "GER_TALK"]
    assert field(records(tmp_path, "OUT.DAT")[2], 1298, 36) == ""
    src = records(tmp_path)
    assert src[2][1070] == 2
    assert field(src[2], 1298, 36) == ""  # moved without /P: no password left
    assert history(tmp_path) == [("GER_TALK", "deleted", "Talworth")]
    assert "Moved echo GER_TALK to OUT.DAT" in log(tmp_path)


def test_copy_questions_at_a_terminal(tmp_path):
    make_dir(tmp_path, SOURCE)
    (tmp_path / "OUT.DAT").write_bytes(echo("GER_TALK", desc="Theirs"))
    t = Terminal(["COPY", "ger_talk"], cwd=tmp_path)
    t.wait_for("Enter database to copy to:")
    t.send("out.dat", "enter")
    # Only N and Y answer these; Enter is no answer.
    t.wait_for("Copy passwords (y/n)?")
    t.send("enter", "y")
    for question in ("Delete after copying (y/n)?", "Auto update if exists (y/n)?",
                     "Auto skip if exists (y/n)?", "Auto append echoes (y/n)?"):
        t.wait_for(question)
        t.send("n")
    t.wait_for("Skip/Update? (S/u)")
    assert "Area GER_TALK already exists in database out.dat," in t.text()
    t.send("u")
    t.wait_for("Updating record GER_TALK in database out.dat")
    assert t.wait_exit() == 0
    out = records(tmp_path, "OUT.DAT")
    assert out == [SOURCE[2]]


def test_refused_copies(tmp_path):
    make_dir(tmp_path, SOURCE)
    res = run(["COPY", "ALL", "OUT.DAT", "/U", "/S"], cwd=tmp_path, stdin=b"")
    assert b"\a\nContradicting switches ...\a" in res.stdout
    assert not (tmp_path / "OUT.DAT").exists()
    # The open database itself, named another way.
    res = run(["COPY", "ALL", "./brindle.dat", "/A"], cwd=tmp_path, stdin=b"")
    assert b"\nCan't copy database ./brindle.dat into itself" in res.stdout
    assert records(tmp_path) == SOURCE


def test_import_adds_and_merges(tmp_path):
    make_dir(tmp_path, [echo("AAA"), echo("BBB")])
    (tmp_path / "THEIRS.DAT").write_bytes(
        echo("BBB", desc="Their BBB") + echo("NEW", desc="Their NEW") + b"\0" * 1000)
    t = Terminal(["IMPORT", "THEIRS.DAT"], cwd=tmp_path)
    t.wait_for("Skip/Update/Quit? (S/u/q)")
    assert "Area BBB already exists in database BRINDLE.DAT," in t.text()
    t.send("u")
    t.wait_for("Added area NEW    Their NEW")
    assert t.wait_exit() == 0
    recs = records(tmp_path)
    assert tags(tmp_path) == ["AAA", "BBB", "NEW"]
    assert field(recs[1], 37, 72) == "Their BBB"
    assert [h[:2] for h in history(tmp_path)] == [
        ("BBB", "updated"), ("BBB", "updated"), ("NEW", "added"), ("NEW", "added")]
    assert "Importing talworth entries from THEIRS.DAT" in log(tmp_path)

    # With /S nothing that exists changes; a missing file is reported.
    before = (tmp_path / "BRINDLE.DAT").read_bytes()
    res = run(["IMPORT", "THEIRS.DAT", "/S"], cwd=tmp_path, stdin=b"")
    assert (tmp_path / "BRINDLE.DAT").read_bytes() == before
    res = run(["IMPORT", "NONE.DAT"], cwd=tmp_path, stdin=b"")
    assert b"Can't find file NONE.DAT\nPlease check your files or read\n" in res.stdout


def test_import_refuses_the_open_database(tmp_path):
    # Merged into itself, the deleted FIDO_OLD would be listed again.
    make_dir(tmp_path, SOURCE)
    for name in ("BRINDLE.DAT", "./brindle.dat", ".\\Brindle.Dat"):
        res = run(["IMPORT", name, "/U"], cwd=tmp_path, stdin=b"")
        assert ("\nCan't import database %s into itself" % name).encode() in res.stdout, name
        assert b"Updating echo" not in res.stdout
    assert records(tmp_path) == SOURCE
    assert not (tmp_path / "TALWORTH.HIS").exists()


def test_traffic_counts(tmp_path):
    make_dir(tmp_path, [echo("AAA"), echo("BBB")])
    (tmp_path / "COUNTS.TXT").write_bytes(b"aaa 125\r\nWEEK51 BBB -1\r\nNOSUCH 3")
    res = run(["TRAFFIC", "COUNTS.TXT"], cwd=tmp_path, stdin=b"")
    assert res.returncode == 0
    out = res.stdout.decode("latin-1")
    assert "\nReading COUNTS.TXT . . ." in out
    assert "\nUpdating traffic count (125) for area aaa" in out
    assert "\nNOSUCH got 3 messages" in out
    recs = records(tmp_path)
    assert struct.unpack("<i", recs[0][1084:1088])[0] == 125
    assert struct.unpack("<i", recs[1][1084:1088])[0] == 65535
    assert history(tmp_path) == [("AAA", "counted", "Talworth"), ("BBB", "counted", "Talworth")]
