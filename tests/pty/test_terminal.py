"""At home on a Linux terminal: the size a full screen needs, the alternate
screen and the line the shell's prompt comes on, a locale without UTF-8,
redirected output in the locale's character set without start-up notices,
record text that cannot steer the terminal, and Ctrl-C."""
import hashlib
import os
import pty
import select
import signal
import subprocess
import sys
import termios
import time

from harness import BIN, Terminal, run
from records import REC, echo, history_entry

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "demo"))
import make_demo  # noqa: E402  (the demo configuration)

SIZE_LINE = "Brindle needs a terminal of at least 80x25 (this one is %dx%d)"
HOSTILE = "\x1b]0;x\x07"  # retitles a terminal that is sent it raw


def prepare(path, echoes=None):
    (path / "BRINDLE.CFG").write_bytes(make_demo.demo_config())
    if echoes is None:
        echoes = [echo("ONE", "First echo"), echo("TWO", "Second echo")]
    (path / "BRINDLE.DAT").write_bytes(b"".join(echoes))
    (path / "TALWORTH.HIS").write_bytes(history_entry(2026, 12, 1, "ONE", "added", "Jo"))
    for sub in ("MAIL", "RULES", "INBOUND"):
        (path / sub).mkdir(exist_ok=True)


def files(path):
    return {name: (path / name).read_bytes() for name in ("BRINDLE.DAT", "TALWORTH.HIS")}


def last_text_row(t):
    """Row (from 1) of the last line that holds text."""
    return max(i for i, line in enumerate(t.lines()) if line.strip()) + 1


def test_a_small_terminal_waits_for_room_before_the_editor(tmp_path):
    prepare(tmp_path)
    t = Terminal(["EDIT", "ONE"], cwd=tmp_path, rows=24)
    t.wait_for(SIZE_LINE % (80, 24))
    assert "Moderator:" not in t.text()
    t.resize(25, 80)
    t.wait_for("Moderator:")
    assert t.line(1).startswith("ONE ")        # row 1, the tag and dates, intact
    assert "Listed:" in t.line(1)
    assert t.line(3).startswith(" Moderator:")
    assert SIZE_LINE[:20] not in t.text()
    t.send("esc")
    t.wait_for("- any key -")
    t.send("x")
    assert t.wait_exit() == 0

    # Esc at the size line gives the command up; nothing is written.
    before = files(tmp_path)
    t = Terminal(["EDIT", "ONE"], cwd=tmp_path, rows=24)
    t.wait_for(SIZE_LINE % (80, 24))
    t.send("esc")
    t.wait_for("- any key -")
    t.send("x")
    assert t.wait_exit() == 0
    assert not t.screen.alternate
    assert files(tmp_path) == before


def test_the_prompt_comes_after_the_last_text(tmp_path):
    prepare(tmp_path)
    for rows, cols in ((25, 80), (40, 100)):
        t = Terminal(["LIST", "LONG"], cwd=tmp_path, rows=rows, cols=cols)
        assert t.wait_exit() == 0
        assert "Second echo" in t.text(), (rows, cols)
        assert t.cursor() == (min(last_text_row(t) + 1, rows), 1), (rows, cols)
        assert t.raw.endswith(b"\x1b[0m"), (rows, cols)  # colours reset


def test_the_editor_leaves_the_normal_screen_as_it_was(tmp_path):
    prepare(tmp_path)
    t = Terminal(["EDIT", "ONE"], cwd=tmp_path)
    t.wait_for("Moderator:")
    assert t.screen.alternate
    normal = t.screen.normal_lines()
    assert "Compiled on" in "\n".join(normal)
    t.send("esc")
    t.wait_for("- any key -")
    assert not t.screen.alternate
    # The normal screen as the editor found it, and the wait after it.
    shown = max(i for i, line in enumerate(normal) if line.strip()) + 1
    assert t.lines()[:shown] == normal[:shown]
    assert "Moderator:" not in t.text()
    t.send("x")
    assert t.wait_exit() == 0
    assert t.cursor() == (last_text_row(t) + 1, 1)


def test_sigterm_in_the_editor_restores_the_normal_screen(tmp_path):
    prepare(tmp_path)
    t = Terminal(["EDIT", "ONE"], cwd=tmp_path)
    t.wait_for("Moderator:")
    t.child.kill(signal.SIGTERM)
    t.wait_exit()
    assert not t.screen.alternate
    assert "Moderator:" not in t.text()
    assert t.raw.endswith(b"\x1b[r\x1b[0m\x1b[?25h\x1b[?1049l\x1b[0m")


def test_forms_stay_in_the_top_left_80x25_of_a_larger_terminal(tmp_path):
    prepare(tmp_path)
    rows_of_field = []
    for rows, cols in ((25, 80), (40, 100)):
        t = Terminal([], cwd=tmp_path, rows=rows, cols=cols)
        t.wait_for("- any key -")
        t.send("x")
        t.wait_for("Option:")
        t.send("c")
        t.wait_for("Files:")
        at = [i + 1 for i, line in enumerate(t.lines()) if "Files:" in line]
        rows_of_field.append(at)
        assert at[0] <= 25 and t.line(at[0] + 2).startswith("Option:"), (rows, cols)
        t.child.kill(signal.SIGTERM)
        t.wait_exit()
    assert rows_of_field[0] == rows_of_field[1]

    # The editor's form: the same rows as on 80x25.
    forms = []
    for rows, cols in ((25, 80), (40, 100)):
        t = Terminal(["EDIT", "ONE"], cwd=tmp_path, rows=rows, cols=cols)
        t.wait_for("F1-Tag")
        t.send("down", "down")
        forms.append(([line[:80].rstrip() for line in t.lines()[:25]], t.cursor()))
        assert not "".join(t.lines()[25:]).strip(), (rows, cols)
        t.child.kill(signal.SIGTERM)
        t.wait_exit()
    assert forms[0] == forms[1]
    assert forms[0][0][0].startswith("ONE ")


def test_config_in_a_plain_ascii_locale(tmp_path):
    prepare(tmp_path)
    t = Terminal(["CONFIG"], cwd=tmp_path, env={"LANG": "C", "LC_ALL": "C"})
    t.wait_for("Brindle Configuration")
    t.settle()
    assert max(t.raw) < 128
    text = t.text()
    # The demo's netmail defaults: Private and Kill/Sent, not Crash or Hold.
    assert "Netmail defaults:     xPrivate" in text
    assert "                      xKill/Sent" in text
    assert "                       Crash" in text and "                       Hold" in text
    assert "...." in text  # the fill of an empty field
    t.send("esc")
    assert t.wait_exit() == 0


def test_redirected_output_is_utf8_and_holds_only_the_command_text(tmp_path):
    prepare(tmp_path, [echo("GROSS", "Gro\u00df und klein")])
    env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
    with open(tmp_path / "list.txt", "wb") as f:
        res = subprocess.run([BIN, "LIST"], cwd=tmp_path, stdin=subprocess.DEVNULL, stdout=f,
                             stderr=subprocess.PIPE, env=env, timeout=30)
    assert res.returncode == 0
    data = (tmp_path / "list.txt").read_bytes()
    assert "Gro\u00df und klein" in data.decode("utf-8")
    assert b"Allocating" not in data
    assert b"Allocating index space for 1 entries in selected database" in res.stderr
    # The database keeps its code page 437 byte.
    assert b"Gro\xe1 und klein" in (tmp_path / "BRINDLE.DAT").read_bytes()


def test_record_text_cannot_steer_the_terminal(tmp_path):
    prepare(tmp_path, [echo("HOSTILE", HOSTILE + "Title", notes="\x1b[8mhidden")])
    (tmp_path / "COUNTS.TXT").write_bytes(HOSTILE.encode() + b" 3\r\n")
    for args in (["LIST", "LONG"], ["-fHOSTILE"], ["DISPLAY", "HOSTILE"],
                 ["TRAFFIC", "COUNTS.TXT"]):
        t = Terminal(args, cwd=tmp_path)
        t.settle()
        t.send("x")  # past a wait for a key, where there is one
        t.wait_exit()
        assert b"\x1b]" not in t.raw and b"\x1b[8m" not in t.raw, args
        assert b"\x07" not in t.raw, args
        assert "^[]0;x^G" in t.text(), args
    # Redirected standard output too; the database keeps its bytes.
    res = run(["LIST", "LONG"], cwd=tmp_path)
    assert b"^[]0;x^GTitle" in res.stdout and b"\x1b" not in res.stdout
    assert HOSTILE.encode() in (tmp_path / "BRINDLE.DAT").read_bytes()


def test_ctrl_c_at_the_description_prompt_adds_nothing(tmp_path):
    prepare(tmp_path)
    before = files(tmp_path)
    t = Terminal(["ADD"], cwd=tmp_path)
    t.wait_for("Enter areatag")
    t.send("NEWTAG", "enter")
    t.wait_for("Enter description")
    t.send("\x03")
    assert t.wait_exit() == 130
    assert "Interrupted: NEWTAG not added" in t.text()
    assert "Interrupted" in t.lines()[t.cursor()[0] - 2]
    assert files(tmp_path) == before


def test_control_keys_typed_at_a_prompt_are_not_stored(tmp_path):
    prepare(tmp_path)
    keys = ["NEWTAG", "enter", "Ti\x01t\x1ble", "enter"] + ["enter"] * 12
    t = Terminal(["ADD"], cwd=tmp_path)
    t.wait_for("Enter areatag")
    t.send(*keys[:2])
    t.wait_for("Enter description")
    for k in keys[2:]:
        t.send(k)
        if "View/edit entry" in t.text():
            break
    t.wait_for("View/edit entry")
    t.send("n")
    t.wait_for("Notify the moderator")
    t.send("n")
    assert t.wait_exit() == 0
    data = (tmp_path / "BRINDLE.DAT").read_bytes()
    rec = data[2 * REC:3 * REC]
    assert rec[1:8] == b"NEWTAG\0"
    assert b"Title\0" in rec


def _spawn(args, cwd):
    master, slave = pty.openpty()
    before = termios.tcgetattr(slave)
    proc = subprocess.Popen([BIN] + args, cwd=cwd, stdin=slave, stdout=slave, stderr=slave,
                            env=dict(os.environ, TERM="xterm", LANG="C.UTF-8"),
                            start_new_session=True)
    return proc, master, slave, before


def _read_until(master, text, limit=10):
    got = b""
    end = time.time() + limit
    while time.time() < end and text not in got:
        r, _, _ = select.select([master], [], [], 0.1)
        if r:
            got += os.read(master, 65536)
    assert text in got, got[-400:]
    return got


def test_ctrl_c_in_the_menu_ends_the_program_with_the_terminal_restored(tmp_path):
    prepare(tmp_path)
    proc, master, slave, before = _spawn([], tmp_path)
    _read_until(master, b"- any key -")
    time.sleep(0.2)
    os.write(master, b"x")
    _read_until(master, b"Option:")
    time.sleep(0.2)
    os.write(master, b"\x03")
    code = proc.wait(timeout=10)
    rest = b""
    while select.select([master], [], [], 0.2)[0]:
        rest += os.read(master, 65536)
    after = termios.tcgetattr(slave)
    os.close(master)
    os.close(slave)
    assert code == 130
    assert after == before
    assert b"\x1b[?1049l" in rest and rest.endswith(b"Interrupted\r\n\x1b[0m")


def test_ctrl_c_stops_a_long_sort_with_the_database_whole(tmp_path):
    prepare(tmp_path, [])
    count = 100_000
    with open(tmp_path / "BRINDLE.DAT", "wb") as f:
        r = bytearray(REC)
        r[0] = 3
        for i in range(count):
            tag = b"T%06d" % ((i * 7919) % count)
            r[1:1 + len(tag)] = tag
            f.write(r)
    digest = hashlib.sha256((tmp_path / "BRINDLE.DAT").read_bytes()).digest()
    t = Terminal(["SORT"], cwd=tmp_path)
    end = time.time() + 60
    while b"Sorting echoes in database" not in t.raw and time.time() < end:
        t._pump(0.01)
    t.child.send("\x03")  # while the sort reads its keys
    assert t.wait_exit(limit=60) == 130
    assert "Interrupted" in t.text()
    data = (tmp_path / "BRINDLE.DAT").read_bytes()
    assert len(data) == count * REC and hashlib.sha256(data).digest() == digest
    assert not [p.name for p in tmp_path.iterdir() if p.name.lower().startswith("fernholm")]
