"""LIST and the options -s and -l through the real program: selections on a
small database, AREAS.BBS node selections, missing areas files, the system
clock behind OUTDATED, and a key halting a listing on a terminal."""
import subprocess
import time

from harness import BIN, Terminal, run
from records import config as cfg_record, echo as echo_record, node


def echo(tag, status=0, group="", mod="", update=(2025, 17, 6)):
    """One 2481-byte version-3 echo record; update is (year, day, month)."""
    year, day, month = update
    return echo_record(tag, "About " + tag, mods=[node(mod)], status=status,
                       created=(2024, 1, 1), updated=(year, month, day), origin="FidoNet",
                       group=group, language="English")


def short(tag):
    return ("\n%-20.20s" % tag + "About " + tag).encode()


def config():
    """BRINDLE.CFG naming the database and the log, with no directories to check."""
    return cfg_record(listkeeper=node("Jo Moderator"), database="BRINDLE.DAT",
                      logfile="BRINDLE.LOG")


def write_db(path, records):
    (path / "BRINDLE.CFG").write_bytes(config())
    (path / "BRINDLE.DAT").write_bytes(b"".join(records))


def listing(res):
    """Standard output; the index message of the start-up is on the error
    stream when output is redirected."""
    assert b" entries in selected database" in res.stderr
    return res.stdout


def test_short_long_and_deleted(tmp_path):
    write_db(tmp_path, [echo("ONE"), echo("GONE", status=2), echo("TWO", group="GER")])
    for args in (["LIST"], ["list", "short"], ["LIST", "ALL"], ["-s"]):
        res = run(args, cwd=tmp_path)
        assert res.returncode == 0, args
        assert listing(res) == short("ONE") + ("\n%-20.20s(GER) About TWO" % "TWO").encode()

    res = run(["LIST", "LONG"], cwd=tmp_path)
    out = listing(res)
    assert out.startswith(b"\nONE  ")
    assert b"\nGONE  " in out and b"Status: Deleted" in out

    res = run(["LIST", "deleted", "long"], cwd=tmp_path)
    out = listing(res)
    assert out.startswith(b"\nGONE  ") and b"\nONE " not in out

    # Redirected input has ended: -l lists, then its wait ends the program
    # as an unattended run (exit code 9) instead of hanging.
    res = run(["-l"], cwd=tmp_path)
    assert res.returncode == 9
    assert b"\nGONE  " in res.stdout and b"Status: Deleted" in res.stdout
    assert res.stdout.endswith(b"\n - any key - ")


def test_long_option_waits_for_a_key(tmp_path):
    write_db(tmp_path, [echo("ONE"), echo("GONE", status=2)])
    t = Terminal(["-l"], cwd=tmp_path)
    t.wait_for("- any key -")
    assert "GONE" in t.text()
    t.send("x")
    assert t.wait_exit() == 0


def test_node_selection_from_areas_bbs(tmp_path):
    write_db(tmp_path, [echo("FIDO.GER"), echo("BARE"), echo("TWICE"), echo("LAST"),
                        echo("NOLIST"), echo("OTHER")])
    (tmp_path / "AREAS.BBS").write_bytes(
        b"; linked areas of this system\r\n"
        b"C:\\MSG\\FIDOGER FIDO.GER 2:250/1 2:250/100\r\n"
        b"C:\\MSG\\BARE BARE 2:250/1 100\r\n"
        b"C:\\MSG\\NOLIST NOLIST\r\n"
        b"C:\\MSG\\TWICE TWICE 2:250/100\r\n"
        b"C:\\MSG\\OTHER OTHER 2:251/100\r\n"
        b"C:\\MSG\\TWICE2 twice 250/100\r\n"
        b"C:\\MSG\\LAST LAST 2:250/100")
    res = run(["LIST", "#2:250/100"], cwd=tmp_path)
    assert res.returncode == 0
    assert listing(res) == (b"reading areas file\nReading AREAS.BBS . . ."
                            b"\nSearching for entries with 250/100 . . ........"
                            b"\nreading talworth" + short("FIDO.GER") + short("TWICE") +
                            short("TWICE") + short("LAST"))


def test_missing_areas_files(tmp_path):
    write_db(tmp_path, [echo("ONE")])
    res = run(["LIST", "!NOSUCH.BBS"], cwd=tmp_path)
    assert res.returncode == 0
    assert listing(res) == b"reading areas file"
    assert b"Can't" not in res.stderr

    res = run(["LIST", "#2:250/100"], cwd=tmp_path)
    assert listing(res) == b"reading areas file\nReading AREAS.BBS . . ."
    assert b"Can't open AREAS.BBS: No such file or directory\n" in res.stderr


def test_outdated_uses_the_system_clock(tmp_path):
    write_db(tmp_path, [echo("TODAY", update=(2026, 23, 12)),
                        echo("YESTERDAY", update=(2026, 22, 12)),
                        echo("NINETIES", update=(99, 5, 1)),
                        echo("FUTURE", update=(2027, 1, 1))])
    res = run(["LIST", "OUTDATED"], cwd=tmp_path, date="2026-12-23 12:00:00")
    assert res.returncode == 0
    assert listing(res) == short("YESTERDAY") + short("NINETIES") + short("FUTURE")


def test_piped_shell_lines_are_not_taken_for_keys(tmp_path):
    # Input from a pipe holds the shell's next lines: a listing leaves them
    # to the shell, so every command runs in turn.
    write_db(tmp_path, [echo("CAT", group="PETS"), echo("DOG", group="PETS"),
                        echo("RADIO", group="TECH")])
    res = run(["OS"], cwd=tmp_path, stdin=b"LIST @PETS\nLIST @TECH\nLIST LONG\nEXIT\n")
    assert res.returncode == 0
    out = res.stdout
    pets, tech, long_, end = (out.index(b"Talworth OS: LIST @PETS"),
                              out.index(b"Talworth OS: LIST @TECH"),
                              out.index(b"Talworth OS: LIST LONG"),
                              out.index(b"Talworth OS: EXIT"))
    assert pets < tech < long_ < end
    assert b"\nCAT " in out[pets:tech] and b"\nDOG " in out[pets:tech]
    assert b"\nRADIO " in out[tech:long_]
    assert out[long_:end].count(b"Status: Active") == 3
    assert out.endswith(b"Exiting Talworth Operating System")


def test_key_halts_listing_until_next_key(tmp_path):
    count = 20000
    write_db(tmp_path, [echo("AREA%05d" % i) for i in range(1, count + 1)])
    t = Terminal(["LIST"], cwd=tmp_path)
    # Nobody reads the terminal yet, so the listing soon waits for the
    # terminal to take its output; the key typed now is seen between records.
    time.sleep(1)
    t.child.send("x")
    t.settle(1.0, 60)
    assert t.child.isalive()
    assert "AREA%05d" % count not in t.text()
    # The screen stands still while the listing is halted.
    before = t.raw
    t.settle(1.0)
    assert t.raw == before
    t.child.send("y")
    t.wait_for("AREA%05d" % count, 60)
    assert t.wait_exit() == 0
