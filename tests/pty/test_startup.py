"""Start-up of the real program: files created in an empty directory."""
import os
import subprocess

from harness import BIN, run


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
