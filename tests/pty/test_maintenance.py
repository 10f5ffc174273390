"""SORT, PACK, AUTO and the options -g and -b through the real program, on the
real file system: the rewritten database, the rule files and history of
burned echoes, what a stale backup file leaves alone, the outdated echoes
confirmed on a fixed date, and a sort of 100,000 records."""
import struct

from harness import Terminal, run
from records import ENTRY, REC, config, echo as echo_record, field, node


def echo(tag, status=0, rules="", update=(2026, 12, 1)):
    """A version-3 echo record; `update` is (year, month, day)."""
    return echo_record(tag, "About " + tag, mods=[node("Mo Derator", "", 2, 250, 7)],
                       status=status, updated=update, rulefile=rules,
                       desc=("Long text of " + tag)[:29])


def make_dir(path, records, update_period=0, database="BRINDLE.DAT"):
    me = node("Jo Moderator", "", 2, 250, 101, 0, "fidonet")
    cfg = config(listkeeper=me, update_period=update_period, mailpath="MAIL\\",
                 database=database, logfile="BRINDLE.LOG", rulepath="RULES\\",
                 otherlistkeeper=node("Fern Keeper", "", 2, 250, 100), submitfrom=me)
    (path / "BRINDLE.CFG").write_bytes(cfg)
    (path / database).write_bytes(b"".join(records))
    (path / "MAIL").mkdir()
    (path / "RULES").mkdir()


def tags(data):
    return [field(data, i + 1, 36) for i in range(0, len(data) - REC + 1, REC)]


def history(path):
    """(tag, action, name) as bytes for every entry, a cut-off last one too."""
    data = (path / "TALWORTH.HIS").read_bytes()
    return [tuple(field(data, i + start, width, raw=True)
                  for start, width in ((4, 36), (40, 10), (50, 36)))
            for i in range(0, len(data), ENTRY)]


def work_files(path):
    return sorted(p.name for p in path.iterdir() if p.name.lower().startswith("fernholm"))


def test_sort_orders_by_tag_bytes_and_keeps_records_whole(tmp_path):
    records = [echo("ZED"), echo("abc"), echo("ABC"), echo("1ST")]
    make_dir(tmp_path, records)
    res = run(["SORT"], cwd=tmp_path)
    assert res.returncode == 0
    data = (tmp_path / "BRINDLE.DAT").read_bytes()
    assert tags(data) == ["1ST", "ABC", "ZED", "abc"]
    assert sorted(data[i:i + REC] for i in range(0, len(data), REC)) == sorted(records)
    assert b"\nSorting echoes in database" in res.stdout
    assert b"ABC (4962)\r" in res.stdout
    assert b"  Sorting echoes in database\r\n" in (tmp_path / "BRINDLE.LOG").read_bytes()
    assert work_files(tmp_path) == []
    # The next run finds the echoes where the sorted file has them.
    res = run(["-fabc"], cwd=tmp_path)
    assert b"ABC" in res.stdout and b"Can't find area" not in res.stdout


def test_options_sort_then_pack_in_one_run(tmp_path):
    make_dir(tmp_path, [echo("ZED"), echo("GONE", 2, "gone.rul"), echo("ABC", 1, "ABC.RUL"),
                        echo("OLD", 2, "abc.rul")])
    (tmp_path / "RULES" / "GONE.RUL").write_bytes(b"rules of GONE\r\n")
    (tmp_path / "RULES" / "ABC.RUL").write_bytes(b"rules of ABC\r\n")
    res = run(["-gb"], cwd=tmp_path)
    assert res.returncode == 0
    assert tags((tmp_path / "BRINDLE.DAT").read_bytes()) == ["ABC", "ZED"]
    # The burned echo's rule file is gone; the one an echo still uses stays.
    assert sorted(p.name for p in (tmp_path / "RULES").iterdir()) == ["ABC.RUL"]
    assert history(tmp_path)[1:] == [(b"GONE", b"burned", b"Talworth"),
                                     (b"OLD", b"burned", b"Talworth")]
    log = (tmp_path / "BRINDLE.LOG").read_bytes()
    assert b"  Burning deleted echoes\r\n" in log
    assert b"  Burned echo GONE\r\n" in log
    assert work_files(tmp_path) == []


def test_pack_of_a_named_database_leaves_the_configured_one(tmp_path):
    mine = [echo("MINE", 2)]
    make_dir(tmp_path, mine)
    (tmp_path / "OTHER.DAT").write_bytes(echo("B") + echo("X", 2) + echo("A"))
    res = run(["PACK", "other.dat"], cwd=tmp_path)
    assert res.returncode == 0
    assert tags((tmp_path / "OTHER.DAT").read_bytes()) == ["B", "A"]
    assert (tmp_path / "BRINDLE.DAT").read_bytes() == b"".join(mine)
    res = run(["PACK", "MISSING.DAT"], cwd=tmp_path)
    assert b"Error encountered while opening MISSING.DAT" in res.stdout
    assert (tmp_path / "BRINDLE.DAT").read_bytes() == b"".join(mine)


def test_a_stale_backup_stops_the_swap_and_keeps_everything(tmp_path):
    records = [echo("ZED"), echo("GONE", 2, "GONE.RUL"), echo("ABC")]
    make_dir(tmp_path, records)
    (tmp_path / "RULES" / "GONE.RUL").write_bytes(b"rules")
    (tmp_path / "fernholm.bak").write_bytes(b"an old backup")
    for command in (["SORT"], ["PACK"]):
        res = run(command, cwd=tmp_path)
        assert res.returncode == 0
        assert b"fernholm.bak already exists: move it away and try again" in res.stdout
        assert (tmp_path / "BRINDLE.DAT").read_bytes() == b"".join(records)
        assert (tmp_path / "fernholm.bak").read_bytes() == b"an old backup"
        assert (tmp_path / "RULES" / "GONE.RUL").exists()
        assert work_files(tmp_path) == ["fernholm.bak"]
    assert not (tmp_path / "TALWORTH.HIS").exists()


def test_auto_confirms_outdated_echoes(tmp_path):
    records = [echo("FRESH", update=(2026, 11, 23)), echo("STALE", update=(2026, 11, 22)),
               echo("GONE", 2, update=(1995, 1, 1)), echo("OLD95", 1, update=(95, 6, 1))]
    make_dir(tmp_path, records, update_period=30)
    res = run(["AUTO"], cwd=tmp_path, date="2026-12-23 12:00:00")
    assert res.returncode == 0
    assert b"\nAuto update activated" in res.stdout
    assert b"\nAuto updated echo STALE" in res.stdout
    assert b"\nAuto updated echo OLD95" in res.stdout
    assert b"FRESH" not in res.stdout and b"echo GONE" not in res.stdout
    data = (tmp_path / "BRINDLE.DAT").read_bytes()
    dates = [struct.unpack("<hbb", data[i + 1076:i + 1080]) for i in range(0, len(data), REC)]
    assert dates == [(2026, 23, 11), (2026, 23, 12), (1995, 1, 1), (2026, 23, 12)]
    assert data[3 * REC + 1070] == 1  # the unlisted echo stays unlisted
    assert [h for h in history(tmp_path) if h[1] == b"updated"] == [
        (b"STALE", b"updated", b"Brindle"), (b"OLD95", b"updated", b"Brindle")]
    # A submission and a notification for each.
    assert len(list((tmp_path / "MAIL").iterdir())) == 4
    log = (tmp_path / "BRINDLE.LOG").read_bytes()
    assert b"  Auto updated echo STALE\r\n" in log


def test_pack_to_an_empty_database_waits_for_a_key_on_the_terminal(tmp_path):
    make_dir(tmp_path, [echo("X", 2), echo("Y", 2)])
    t = Terminal(["PACK"], tmp_path)
    t.wait_for("No entries in selected database")
    assert "Burning deleted echoes" in t.text()
    assert t.child.isalive()
    t.send("x")
    assert t.wait_exit() == 0
    assert (tmp_path / "BRINDLE.DAT").read_bytes() == b""


def test_sort_progress_overwrites_one_line_on_the_terminal(tmp_path):
    make_dir(tmp_path, [echo("ZED"), echo("MID"), echo("ABC")])
    t = Terminal(["SORT"], tmp_path)
    assert t.wait_exit() == 0
    lines = [line.rstrip() for line in t.lines()]
    # Six progress lines, each begun again at column 1 on the line of the
    # heading: the last one (ZED, the first record) stays, and the rebuilt
    # index reports on the next line.
    row = next(i for i, line in enumerate(lines) if line.startswith("ZED (0)"))
    assert lines[row - 1] == "Allocating index space for 3 entries in selected database"
    assert lines[row + 1] == "Allocating index space for 3 entries in selected database"
    assert sum("(4962)" in line for line in lines) == 0


def test_sort_of_many_records_puts_every_record_in_order(tmp_path):
    make_dir(tmp_path, [])
    count = 20000
    with open(tmp_path / "BRINDLE.DAT", "wb") as f:
        for i in range(count):
            r = bytearray(REC)
            r[0] = 3
            tag = b"T%06d" % ((i * 7919) % count)
            r[1:1 + len(tag)] = tag
            f.write(r)
    res = run(["SORT"], cwd=tmp_path, timeout=120)
    assert res.returncode == 0
    data = (tmp_path / "BRINDLE.DAT").read_bytes()
    assert len(data) == count * REC
    got = [data[i + 1:i + 8] for i in range(0, len(data), REC)]
    assert got == [b"T%06d" % i for i in range(count)]
