"""The console layer through the real program: the banner and its sequences on
a terminal, field editing with the keys a terminal sends, answers read from a
pipe in order, the end of input at a question or a wait, and a wait that
costs no processor time."""
import os
import struct
import subprocess
import sys
import time

from harness import BIN, Terminal, run
from records import LISTKEEPER, REPLYBIT, UPDATE_PERIOD, echo, field as text_field

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "demo"))
import make_demo  # noqa: E402  (the demo configuration)

FILL = "\u2591"  # the light shade of an empty field position


def prepare(path, config=None, dirs=("MAIL", "RULES", "INBOUND")):
    (path / "BRINDLE.CFG").write_bytes(config or make_demo.demo_config())
    (path / "BRINDLE.DAT").write_bytes(echo("ONE") + echo("TWO"))
    for sub in dirs:
        (path / sub).mkdir(exist_ok=True)


def cfg_name(path):
    return text_field((path / "BRINDLE.CFG").read_bytes(), LISTKEEPER, 36)


def test_banner_rows_colours_and_sequences(tmp_path):
    prepare(tmp_path)
    t = Terminal(["LIST", "NOSUCH"], cwd=tmp_path)
    t.wait_for("Compiled on")
    t.settle()
    assert t.line(17).startswith("Brindle Version 3.31")
    assert t.line(18).startswith("Echo records for FidoNet moderators")
    assert t.line(19).startswith("Compiled on Jan 02 2000 at 11:39")
    title, notice, compiled = (t.screen.buffer[r][0] for r in (16, 17, 18))
    assert (title.fg, title.bold) == ("white", True)     # 15 on 0
    assert (notice.fg, notice.bold) == ("cyan", False)   # 3 on 0
    assert (compiled.fg, compiled.bold) == ("white", False)  # 7 on 0
    # 7 on 0 at start, 15 on 0 for the banner, then the clear sequence.
    assert t.raw.startswith(b"\x1b[0m\x1b[0m\x1b[37m\x1b[40m"
                            b"\x1b[0m\x1b[0m\x1b[1m\x1b[37m\x1b[40m\x1b[2J")
    assert b"\x1b[23H" in t.raw
    # The title comes in scattered passes: indexes 0, 5, 10, 15, then 1.
    assert (b"\x1b[17;1HB\x1b[17;6Hl\x1b[17;11Hr\x1b[17;16H \x1b[17;2Hr") in t.raw
    assert t.wait_exit() == 0
    # At the end the cursor is at the start of the line after the last text,
    # in the terminal's own colours.
    assert t.raw.endswith(b"entries in selected database\r\n\x1b[0m")
    assert t.cursor() == (22, 1)


def test_text_field_keys_from_the_terminal(tmp_path):
    prepare(tmp_path)
    t = Terminal(["CONFIG"], cwd=tmp_path)
    t.wait_for("Brindle Configuration")
    t.settle()
    field = lambda: t.line(4)[16:41]  # noqa: E731  (the 25 positions of the name)
    assert field() == "Wendy Marlowe" + FILL * 12
    assert t.cursor() == (4, 30)
    t.send("home", "X")                        # insert mode at start
    assert field().startswith("XWendy Marlowe" + FILL) and t.cursor() == (4, 18)
    t.send("ins", "Y")                         # now overwriting
    assert field().startswith("XYendy Marlowe" + FILL) and t.cursor() == (4, 19)
    t.send("end", "backspace", "backspace")    # overwrite: blanks
    assert field().startswith("XYendy Marlo  " + FILL) and t.cursor() == (4, 29)
    t.send("ins", "backspace")                 # insert: removes
    assert field().startswith("XYendy Marl  " + FILL) and t.cursor() == (4, 28)
    t.send("left", "left", "del")
    assert field().startswith("XYendy Mal  " + FILL) and t.cursor() == (4, 26)
    t.send("tab")
    assert field().startswith("XYendy Ma   l  " + FILL) and t.cursor() == (4, 29)
    t.send("enter")                            # on to the address field
    assert t.cursor() == (4, 42 + len("2:250/117"))
    t.send("esc")
    assert t.wait_exit() == 0
    assert cfg_name(tmp_path) == "XYendy Ma   l"  # trailing blanks are not kept


def test_number_field_and_check_box_from_the_terminal(tmp_path):
    prepare(tmp_path)
    t = Terminal(["CONFIG"], cwd=tmp_path)
    t.wait_for("Brindle Configuration")
    t.send(*["down"] * 11)
    assert t.line(14)[:26] == "Update period (days): 180" + FILL
    assert t.cursor() == (14, 23)              # on the first digit
    t.send("9", "7", "x", "6", "5", "4")        # overwriting; the last place takes the rest
    assert t.line(14)[:26] == "Update period (days): 9764"
    assert t.cursor() == (14, 26)
    t.send("enter", "enter", "enter")          # past the two letters to Private
    assert t.line(17)[22:30] == "\u221aPrivate"
    assert t.cursor() == (17, 23)
    t.send(" ")
    assert t.line(17)[22:30] == " Private"
    t.send("esc")
    assert t.wait_exit() == 0
    data = (tmp_path / "BRINDLE.CFG").read_bytes()
    assert struct.unpack_from("<H", data, UPDATE_PERIOD)[0] == 9764
    assert data[REPLYBIT] == 0x04              # Private cleared, Kill/Sent kept


def test_scripted_answers_reach_the_prompts_in_order(tmp_path):
    # Nothing is discarded from a pipe: Esc leaves the form, then the three
    # directory questions get N, Y and N in that order.
    prepare(tmp_path, dirs=())
    res = run(["CONFIG"], cwd=tmp_path, stdin=b"\x1bnyn")
    assert res.returncode == 0
    assert b"Directory MAIL not found. Create (Y/n)?  N" in res.stdout
    assert (b"Directory RULES not found. Create (Y/n)?  YMaking directory RULES"
            in res.stdout)
    assert b"Directory INBOUND not found. Create (Y/n)?  N" in res.stdout
    assert not (tmp_path / "MAIL").exists()
    assert (tmp_path / "RULES").is_dir()
    assert not (tmp_path / "INBOUND").exists()


def test_end_of_input_at_a_question_or_a_wait(tmp_path):
    prepare(tmp_path)
    cases = [
        (["CONFIG"], b"\x1b", b"End of input... No answer for interactive option."),
        (["-l"], b"", b"Timeout... No keyboard activity for interactive option."),
    ]
    for args, stdin, message in cases:
        if args == ["CONFIG"]:
            os.rmdir(tmp_path / "MAIL")  # so that a question is asked
        start = time.time()
        res = run(args, cwd=tmp_path, stdin=stdin, timeout=20)
        assert time.time() - start < 10, args
        assert res.returncode == 9, args
        assert res.stderr.endswith(message), args
        if args == ["-l"]:  # CONFIG alone runs before the logs are opened
            log = (tmp_path / "BRINDLE.LOG").read_bytes()
            assert b"  " + message.rstrip(b"\n") + b"\r\n" in log


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def test_the_wait_with_time_out_costs_no_processor_time(tmp_path):
    prepare(tmp_path)
    t = Terminal(["-l"], cwd=tmp_path)
    t.wait_for("- any key -")
    before = cpu_seconds(t.child.pid)
    time.sleep(3)
    used = cpu_seconds(t.child.pid) - before
    assert used < 0.1, used
    t.send("x")
    assert t.wait_exit() == 0
