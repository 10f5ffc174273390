"""Start-up of the real program: files created in an empty directory."""
import os
import subprocess

from harness import BIN, Terminal, run


def test_fresh_directory_creates_files(tmp_path):
    res = run(["LIST"], cwd=tmp_path)
    assert res.returncode == 0
    assert (tmp_path / "BRINDLE.CFG").stat().st_size == 4567
    assert (tmp_path / "BRINDLE.DAT").exists()
    log = (tmp_path / "BRINDLE.LOG").read_bytes()
    assert b"  ---------------------------------------------\r\n" in log


def test_argument_too_long(tmp_path):
    res = run(["x" * 40], cwd=tmp_path)
    assert res.returncode == 1
    assert b"Argument too long" in res.stdout
    assert not (tmp_path / "BRINDLE.CFG").exists()


def test_banner_on_terminal(tmp_path):
    t = Terminal(["LIST"], cwd=tmp_path)
    t.wait_for("No entries in selected database")
    t.send("x")
    assert t.wait_exit() == 0
    assert "Brindle Version 3.31" in t.text()
    assert "Compiled on Jan 02 2000 at 11:39" in t.text()
