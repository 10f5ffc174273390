"""The database on the real file system when the directory is hostile or the
disk is full: links planted at the work names of SORT and PACK, a fifo as
the database, a full disk under IMPORT and COPY, and a database that went
missing while the files of a rewrite are still there."""
import os
import resource
import signal
import subprocess

from harness import command, run
from records import REC, config, echo as echo_record, field, node


def echo(tag, status=0):
    return echo_record(tag, "About " + tag, mods=[node("Mo Derator", "", 2, 250, 7)],
                       status=status, updated=(2026, 12, 1))


def make_dir(path, records, database="BRINDLE.DAT"):
    me = node("Jo Moderator", "", 2, 250, 101, 0, "fidonet")
    (path / "BRINDLE.CFG").write_bytes(config(listkeeper=me, database=database,
                                              logfile="BRINDLE.LOG", mailpath="MAIL\\",
                                              rulepath="RULES\\", submitfrom=me))
    if records is not None:
        (path / database).write_bytes(b"".join(records))
    (path / "MAIL").mkdir()
    (path / "RULES").mkdir()


def tags(data):
    return [field(data, i + 1, 36) for i in range(0, len(data) - REC + 1, REC)]


def log(path):
    p = path / "BRINDLE.LOG"
    return p.read_bytes().decode("latin-1") if p.exists() else ""


def snapshot(directory):
    """Every name below `directory` with what it is and holds."""
    out = {}
    for root, dirs, files in os.walk(directory):
        for name in dirs + files:
            p = os.path.join(root, name)
            if os.path.islink(p):
                out[p] = ("link", os.readlink(p))
            elif os.path.isfile(p):
                with open(p, "rb") as f:
                    out[p] = ("file", f.read())
    return out


def full_disk(limit):
    def limit_file_size():
        # Writes past the limit fail as on a full disk (instead of a signal).
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return limit_file_size


def test_links_at_the_work_names_touch_nothing_outside_the_directory(tmp_path):
    records = [echo("ZED"), echo("GONE", 2), echo("ABC")]
    outside = tmp_path / "outside"
    outside.mkdir()
    for work in ("fernholm.srt", "fernholm.upd", "fernholm.bak"):
        for target in ("victim", "nothing-here"):  # a file, and a dangling link
            work_dir = tmp_path / ("w-%s-%s" % (work, target))
            work_dir.mkdir()
            make_dir(work_dir, records)
            (outside / "victim").write_bytes(b"not yours")
            os.symlink(outside / target, work_dir / work)
            before_outside = snapshot(outside)
            for cmd, own_work, expected in ((["SORT"], "fernholm.srt", ["ABC", "GONE", "ZED"]),
                                            (["PACK"], "fernholm.upd", ["ABC", "ZED"])):
                res = run(cmd, cwd=work_dir)
                assert res.returncode == 0, (work, target, cmd)
                assert snapshot(outside) == before_outside, (work, target, cmd)
                db = work_dir / "BRINDLE.DAT"
                assert db.is_file() and not db.is_symlink(), (work, target, cmd)
                if work == "fernholm.bak":
                    # The backup name is taken: the rewrite is refused whole.
                    assert b"fernholm.bak already exists: move it away and try again" \
                        in res.stdout
                    assert tags(db.read_bytes()) == ["ZED", "GONE", "ABC"]
                    assert os.path.islink(work_dir / work)
                    continue
                assert tags(db.read_bytes()) == expected, (work, target, cmd)
                if work == own_work:
                    # A stale work name is cleared (the link, never its target).
                    assert not os.path.lexists(work_dir / work)
                    os.symlink(outside / target, work_dir / work)
                else:
                    assert os.path.islink(work_dir / work)
            assert (outside / "victim").read_bytes() == b"not yours"


def test_a_fifo_as_the_database_is_refused(tmp_path):
    make_dir(tmp_path, None)
    os.mkfifo(tmp_path / "BRINDLE.DAT")
    res = run(["LIST"], cwd=tmp_path, timeout=10)
    assert res.returncode == 1
    assert b"Error encountered while opening BRINDLE.DAT: not a regular file" in res.stdout
    assert "Error encountered while opening BRINDLE.DAT: not a regular file" in log(tmp_path)
    assert (tmp_path / "BRINDLE.DAT").is_fifo()

    # Named on the command line of SORT and PACK, as destination of COPY and
    # source of IMPORT: refused, and left where it is.
    os.remove(tmp_path / "BRINDLE.DAT")
    (tmp_path / "BRINDLE.DAT").write_bytes(echo("ONE"))
    os.mkfifo(tmp_path / "PIPE.DAT")
    for cmd, message in ((["SORT", "PIPE.DAT"],
                          b"Error encountered while opening PIPE.DAT: not a regular file"),
                         (["PACK", "PIPE.DAT"],
                          b"Error encountered while opening PIPE.DAT: not a regular file"),
                         (["COPY", "ALL", "PIPE.DAT"], b"\nPIPE.DAT is not a regular file"),
                         (["IMPORT", "PIPE.DAT"], b"\nPIPE.DAT is not a regular file")):
        res = run(cmd, cwd=tmp_path, timeout=10)
        assert message in res.stdout, cmd
        assert (tmp_path / "PIPE.DAT").is_fifo(), cmd
        assert (tmp_path / "BRINDLE.DAT").read_bytes() == echo("ONE"), cmd
    assert sorted(p.name for p in tmp_path.iterdir() if p.name.startswith("fernholm")) == []


def test_import_and_copy_on_a_full_disk_say_so_and_exit_non_zero(tmp_path):
    mine = [echo("AAA"), echo("BBB")]
    make_dir(tmp_path, mine)
    (tmp_path / "THEIRS.DAT").write_bytes(b"".join([echo("BBB"), echo("NEW1"), echo("NEW2")]))
    before = (tmp_path / "BRINDLE.DAT").read_bytes()
    res = subprocess.run(command(["IMPORT", "THEIRS.DAT", "/S"]), cwd=tmp_path,
                         capture_output=True, timeout=30,
                         preexec_fn=full_disk(len(before) + 1000))
    assert res.returncode == 1
    assert b"Can't write area NEW1 to the database BRINDLE.DAT: File too large" in res.stdout
    assert "Can't write area NEW1 to the database BRINDLE.DAT: File too large" in log(tmp_path)
    # Nothing after the failed record is tried, and nothing half written stays.
    assert b"NEW2" not in res.stdout
    assert "Adding echo" not in log(tmp_path)
    assert (tmp_path / "BRINDLE.DAT").read_bytes() == before

    (tmp_path / "OUT.DAT").write_bytes(echo("ELSE"))
    res = subprocess.run(command(["COPY", "ALL", "OUT.DAT"]), cwd=tmp_path,
                         capture_output=True, timeout=30,
                         preexec_fn=full_disk(REC + 1000))
    assert res.returncode == 1
    assert b"Can't write record AAA to database OUT.DAT: File too large" in res.stdout
    assert "Can't write record AAA to database OUT.DAT: File too large" in log(tmp_path)
    assert b"BBB" not in res.stdout.split(b"Can't write record AAA")[1]
    assert (tmp_path / "OUT.DAT").read_bytes() == echo("ELSE")

    # Copies go to the destination a few dozen at a time: when the disk fills
    # in the middle of them, those written whole stay and are reported, the
    # first that did not fit is named, and nothing after it is tried.
    many = [echo("C%03d" % i) for i in range(100)]
    (tmp_path / "BRINDLE.DAT").write_bytes(b"".join(many))
    (tmp_path / "OUT.DAT").write_bytes(echo("ELSE"))
    (tmp_path / "BRINDLE.LOG").unlink()
    res = subprocess.run(command(["COPY", "ALL", "OUT.DAT"]), cwd=tmp_path,
                         capture_output=True, timeout=30,
                         preexec_fn=full_disk(REC * 71 + 100))
    assert res.returncode == 1
    out = (tmp_path / "OUT.DAT").read_bytes()
    assert out == echo("ELSE") + b"".join(many[:70])
    copied = [line for line in log(tmp_path).splitlines() if "Copied record" in line]
    assert len(copied) == 70 and copied[-1].endswith("Copied record C069 to database OUT.DAT")
    assert b"\nCopied record C069 to database OUT.DAT" \
           b"\nCan't write record C070 to database OUT.DAT: File too large" in res.stdout
    assert b"C071" not in res.stdout


def test_a_missing_database_beside_the_files_of_a_rewrite_is_not_replaced(tmp_path):
    make_dir(tmp_path, None)
    old = b"".join([echo("KEEP"), echo("ME")])
    for names in (["fernholm.bak"], ["fernholm.srt"], ["fernholm.bak", "fernholm.upd"]):
        for name in names:
            (tmp_path / name).write_bytes(old)
        res = run(["LIST"], cwd=tmp_path)
        assert res.returncode == 1, names
        assert ("\nBRINDLE.DAT is missing, but %s is there." % ", ".join(names)).encode() \
            in res.stdout
        assert b"Rename the file that holds your records to BRINDLE.DAT and start again" \
            in res.stdout
        assert not (tmp_path / "BRINDLE.DAT").exists()
        for name in names:
            assert (tmp_path / name).read_bytes() == old
            os.remove(tmp_path / name)
    # With none of them there a new, empty database is made.
    res = run(["LIST"], cwd=tmp_path)
    assert res.returncode == 0
    assert (tmp_path / "BRINDLE.DAT").read_bytes() == b""
