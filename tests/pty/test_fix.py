"""FIX through the real program: the repaired records, TALWORTH.CFG beside an
untouched BRINDLE.CFG, the rule-file list growing on every run, and the
offer to create a missing directory on a terminal."""
import struct

from harness import Terminal, run
from records import REC, echo as echo_record, field as text_field, node


def echo(tag, year, rules="", mod=""):
    """One version-3 echo record with the same year in all three dates."""
    return echo_record(tag, "Title  ", msgr=node("Max "), mods=[node(mod)],
                       created=(year, 1, 1), updated=(year, 1, 1), rulefile=rules,
                       deleted=(year, 1, 1), warnings=4)


def field(rec, offset, size):
    """The bytes of a text field up to its first NUL."""
    return text_field(rec, offset, size, raw=True)


def prepare(path):
    # A first run creates BRINDLE.CFG with its defaults (MAIL\ and RULES\).
    run(["X"], cwd=path)
    for name in ("BRINDLE.LOG", "ERROR.LOG"):
        if (path / name).exists():
            (path / name).unlink()
    (path / "MAIL").mkdir()
    (path / "RULES").mkdir()
    (path / "BRINDLE.DAT").write_bytes(echo("FOO  ", 99, "FOO.RUL", "Jo Mod  ") +
                                       echo("   ", 0) + echo("BAR", 1979, "BAR.RUL"))


def test_fix_repairs_records_and_lists_rule_files(tmp_path):
    prepare(tmp_path)
    cfg = (tmp_path / "BRINDLE.CFG").read_bytes()
    res = run(["FIX"], cwd=tmp_path)
    assert res.returncode == 0
    out = res.stdout.decode("cp437")
    assert "\nRunning FIX: Checking for backslash on path names" in out
    assert "\nRunning FIX: Creating list of rule files (RULES\\FILES.BBS)" in out

    data = (tmp_path / "BRINDLE.DAT").read_bytes()
    recs = [data[i:i + REC] for i in range(0, len(data), REC)]
    assert [field(r, 1, 36) for r in recs] == [b"FOO", b"", b"BAR"]
    # update, creation and deletion years; the warnings count
    for r, year in zip(recs, (1999, 2000, 2079)):
        assert struct.unpack_from("<h", r, 1072)[0] == year   # creation
        assert struct.unpack_from("<h", r, 1076)[0] == year   # update
        assert struct.unpack_from("<h", r, 1334)[0] == year   # deletion
    assert all(struct.unpack_from("<h", r, 1364)[0] == 0 for r in recs)
    assert field(recs[0], 329, 36) == b"Jo Mod"
    assert field(recs[0], 181, 36) == b"Max"
    assert field(recs[0], 37, 72) == b"Title"

    assert (tmp_path / "BRINDLE.CFG").read_bytes() == cfg
    talworth = (tmp_path / "TALWORTH.CFG").read_bytes()
    assert len(talworth) == 4567

    listing = (b"\r\nFOO.RUL       Rules for FOO echo"
               b"\r\nBAR.RUL       Rules for BAR echo")
    assert (tmp_path / "RULES" / "FILES.BBS").read_bytes() == listing
    log = (tmp_path / "BRINDLE.LOG").read_bytes()
    assert b"  Running FIX: Creating list of rule files\r\n" in log

    assert run(["FIX"], cwd=tmp_path).returncode == 0
    assert (tmp_path / "RULES" / "FILES.BBS").read_bytes() == listing * 2
    # The trimmed tag is the tag now.
    assert b"FOO" in run(["DISPLAY", "FOO"], cwd=tmp_path).stdout


def test_fix_offers_a_missing_directory_on_the_terminal(tmp_path):
    prepare(tmp_path)
    (tmp_path / "MAIL").rmdir()
    t = Terminal(["FIX"], tmp_path)
    t.wait_for("Directory MAIL not found. Create (Y/n)?")
    assert t.line(23).startswith("Directory MAIL not found. Create (Y/n)? ")
    t.send("y")
    assert t.wait_exit() == 0
    assert (tmp_path / "MAIL").is_dir()
    assert b"Making directory MAIL\r\n" in (tmp_path / "BRINDLE.LOG").read_bytes()
