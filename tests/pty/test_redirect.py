"""Redirected output holds only the text: no banner and no colour, cursor or
clear sequences in a file, every text byte for byte as on a terminal, where
the banner and the sequences stay."""
import os
import subprocess
import sys

from harness import BIN, Terminal, run
from records import ORIGINLINE, field

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "demo"))
import make_demo  # noqa: E402  (the record encoders and the demo files)

NOTICE = b"\nAllocating index space for 6 entries in selected database"
TAG = "HEDGEHOG_CARE"


def to_file(args, cwd, name, mode="wb"):
    """Runs brindle with standard output going into a file, as "> name" does
    (">> name" with mode "ab"); returns the file's bytes."""
    with open(cwd / name, mode) as out:
        res = subprocess.run([BIN] + args, cwd=cwd, stdin=subprocess.DEVNULL, stdout=out,
                             stderr=subprocess.PIPE, timeout=30)
    assert res.returncode == 0, (args, res.stderr)
    return (cwd / name).read_bytes()


def on_terminal(args, cwd):
    """The bytes brindle writes to a terminal, with the terminal's line ends
    turned back into the program's."""
    t = Terminal(args, cwd=cwd)
    assert t.wait_exit() == 0
    return t.raw.replace(b"\r\n", b"\n")


def test_html_fragment_file_is_exactly_the_fragment(tmp_path):
    make_demo.write_demo(str(tmp_path))
    data = to_file(["DISPLAY", TAG, "HTML"], tmp_path, "f.html")
    assert data.startswith(b"\n<p>\n<a name=\"HEDGEHOG_CARE\">\n<table border=2")
    assert data.endswith(b"\n</table><p>")
    assert 27 not in data
    # Collecting fragments into one page: each run appends its own.
    other = to_file(["DISPLAY", "TIDEPOOL", "HTML"], tmp_path, "g.html")
    to_file(["DISPLAY", "TIDEPOOL", "HTML"], tmp_path, "f.html", mode="ab")
    assert (tmp_path / "f.html").read_bytes() == data + other


def test_redirected_text_is_the_terminal_text_without_sequences(tmp_path):
    make_demo.write_demo(str(tmp_path))
    (tmp_path / "CARD.FMT").write_bytes(b"[%Tag.14] %Group\r\n")
    commands = [
        ["LIST"],
        ["LIST", "LONG"],
        ["DISPLAY", TAG],
        ["DISPLAY", TAG, "HTML"],
        ["DISPLAY", TAG, "MODUPD"],
        ["DISPLAY", TAG, "LIKE", "CARD"],
        ["HISTORY"],
    ]
    for args in commands:
        data = to_file(args, tmp_path, "out.txt")
        assert 27 not in data, args
        assert NOTICE not in data, args
        assert b"Brindle Version" not in data and b"Compiled on" not in data, args

        shown = on_terminal(args, tmp_path)
        assert shown.startswith(b"\x1b[0m\x1b[0m\x1b[37m\x1b[40m"), args
        assert b"\x1b[2J" in shown and b"\x1b[17;1HB" in shown, args
        assert b"Compiled on Jan 02 2000 at 11:39\n" in shown, args
        # After the banner and the notice, up to the closing colour reset: the
        # very same text, ended with a line end on the terminal.
        body = shown[shown.index(NOTICE) + len(NOTICE):shown.rindex(b"\x1b[0m")]
        assert body in (data, data + b"\n"), args


def test_redirected_prompts_are_plain_text(tmp_path):
    make_demo.write_demo(str(tmp_path))
    os.rmdir(tmp_path / "MAIL")
    res = run(["CONFIG"], cwd=tmp_path, stdin=b"\x1bn")
    assert res.returncode == 0
    assert 27 not in res.stdout
    assert b"Brindle Configuration\n\n" in res.stdout
    # The cursor move to row 23 is left out; the text follows as it comes,
    # after the last line of the form.
    origin = field((tmp_path / "BRINDLE.CFG").read_bytes(), ORIGINLINE, 65, raw=True)
    assert res.stdout.endswith(b"Origin line:    " + origin.ljust(64) +
                               b"Directory MAIL not found. Create (Y/n)?  N")
