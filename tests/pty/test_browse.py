"""BROWSE through the real program on a pseudo-terminal: the framed list as
the user sees it (frame, shades and title as their Unicode characters, the
highlighted line), scrolling, quick search by first letter, the editor on the
chosen echo, and another database named on the command line."""
import pathlib
import struct

from harness import Terminal, run

REC = 2481
CFG_SIZE = 4567
DATABASE, LOGFILE = 361, 441


def text(value, width):
    b = value.encode("latin-1")[:width - 1]
    return b + b"\0" * (width - len(b))


def config(database="BRINDLE.DAT"):
    buf = bytearray(CFG_SIZE)
    buf[0] = 3
    buf[DATABASE:DATABASE + 80] = text(database, 80)
    buf[LOGFILE:LOGFILE + 80] = text("BRINDLE.LOG", 80)
    return bytes(buf)


def echo(tag):
    r = bytearray(REC)
    r[0] = 3
    r[1:37] = text(tag, 36)
    r[37:109] = text("About " + tag, 72)
    r[1076:1080] = struct.pack("<hbb", 1999, 9, 9)
    return bytes(r)


def make_dir(path, tags, name="BRINDLE.DAT"):
    path = pathlib.Path(path)
    (path / "BRINDLE.CFG").write_bytes(config())
    (path / name).write_bytes(b"".join(echo(t) for t in tags))
    return path


TAGS30 = ["TAG%02d" % i for i in range(30)]
LEFT, RIGHT = 39, 60  # 0-based columns of the borders (columns 40 and 61)


def item(t, row):
    """The text between the borders on a screen row."""
    return t.line(row)[LEFT + 1:RIGHT].rstrip()


def shown(t):
    return [item(t, r) for r in range(4, 23)]


def colours(t, row):
    c = t.screen.buffer[row - 1][LEFT + 1]
    return c.fg, c.bg


def test_the_list_on_the_screen(tmp_path):
    t = Terminal(["BROWSE"], cwd=make_dir(tmp_path, TAGS30))
    t.wait_for("TAG00")
    # Title bar on row 3 (row 2 raised to 3), 19 tags on rows 4 to 22, the
    # bottom border on row 23 and the shadow on row 24, columns 40 to 62.
    assert t.line(3)[LEFT:RIGHT + 1] == "╒════BRINDLE.DAT═════╕"
    assert t.line(4)[LEFT:RIGHT + 2] == "│TAG00               │▒"
    assert shown(t) == TAGS30[:19]
    assert t.line(23)[LEFT:RIGHT + 2] == "└" + "─" * 20 + "┘▒"
    assert t.line(24)[LEFT + 1:RIGHT + 2] == "▒" * 22
    # The highlighted line is cyan on black, the others black on cyan.
    assert colours(t, 4) == ("cyan", "black")
    assert colours(t, 5) == ("black", "cyan")
    assert t.cursor() == (4, 41)

    t.send("down", "down")
    assert t.cursor() == (6, 41)
    assert colours(t, 6) == ("cyan", "black")
    assert colours(t, 4) == ("black", "cyan")
    t.send("esc")
    assert t.wait_exit() == 0


def test_scrolling_and_wrapping(tmp_path):
    t = Terminal(["BROWSE"], cwd=make_dir(tmp_path, TAGS30))
    t.wait_for("TAG00")
    t.send("end")  # items 11 to 29, the bar on 29
    assert shown(t) == TAGS30[11:]
    assert t.cursor() == (22, 41) and colours(t, 22) == ("cyan", "black")
    t.send("down")  # from the last item back to the first
    assert shown(t) == TAGS30[:19] and t.cursor() == (4, 41)
    t.send("up")  # and from the first to the last
    assert shown(t) == TAGS30[11:] and t.cursor() == (22, 41)
    t.send("home", "pgdn")  # the bar to the foot of the window
    assert shown(t) == TAGS30[:19] and t.cursor() == (22, 41)
    t.send("pgdn")  # a whole window on, but never past the end
    assert shown(t) == TAGS30[11:] and t.cursor() == (22, 41)
    t.send("esc")
    assert t.wait_exit() == 0


def test_quick_search_by_first_letter(tmp_path):
    tags = ["BOATS", "ALPHA", "CATS", "ANTS", "AXES", "DOGS"] + ["Z%02d" % i for i in range(20)]
    t = Terminal(["BROWSE"], cwd=make_dir(tmp_path, tags))
    t.wait_for("BOATS")
    for row in (5, 7, 8, 8):  # a, a, a, and a fourth a stays on the third
        t.send("a")
        assert t.cursor() == (row, 41)
    t.send("q")  # no tag begins with Q
    assert t.cursor() == (8, 41)
    t.send("z")
    t.send("z")
    assert t.cursor() == (11, 41) and item(t, 11) == "Z01"
    t.send("end", "d")  # backwards to an item above the window: it comes to the top
    assert item(t, 4) == "DOGS" and t.cursor() == (4, 41)
    t.send("esc")
    assert t.wait_exit() == 0


def test_the_chosen_echo_opens_in_the_editor(tmp_path):
    t = Terminal(["BROWSE"], cwd=make_dir(tmp_path, TAGS30))
    t.wait_for("TAG00")
    t.send("down", "enter")
    t.wait_for("F1-Tag")
    assert t.line(1).startswith("TAG01")
    assert "About TAG01" in t.line(2)
    t.send("esc")  # back in the list, which starts on the first item again
    t.wait_for("╒════BRINDLE.DAT═════╕")
    assert t.cursor() == (4, 41)
    t.send("esc")
    assert t.wait_exit() == 0


def test_browse_another_database(tmp_path):
    d = make_dir(tmp_path, TAGS30)
    (d / "OTHER.DAT").write_bytes(echo("ELSEWHERE") + echo("AWAY"))
    t = Terminal(["BROWSE", "OTHER.DAT"], cwd=d)
    t.wait_for("ELSEWHERE")
    assert t.line(3)[LEFT:RIGHT + 1] == "╒═════OTHER.DAT══════╕"
    assert shown(t)[:2] == ["ELSEWHERE", "AWAY"]
    assert t.line(6)[LEFT:RIGHT + 2] == "└" + "─" * 20 + "┘▒"
    t.send("esc")
    assert t.wait_exit() == 0


def test_a_long_path_shows_its_file_name(tmp_path):
    d = make_dir(tmp_path, TAGS30)
    sub = d / "archive" / "moderation"
    sub.mkdir(parents=True)
    (sub / "FIDONET1.DAT").write_bytes(echo("OLDTAG"))
    t = Terminal(["BROWSE", "archive/moderation/FIDONET1.DAT"], cwd=d)
    t.wait_for("OLDTAG")
    # 31 characters and the double line that makes them even: full stops,
    # then the end from the last separator on, 20 characters in all.
    assert t.line(3)[LEFT:RIGHT + 1] == "╒" + "." * 6 + "/FIDONET1.DAT═" + "╕"
    t.send("esc")
    assert t.wait_exit() == 0


def test_a_database_that_cannot_be_opened(tmp_path):
    d = make_dir(tmp_path, ["KEPT"])
    res = run(["OS"], cwd=d, stdin=b"BROWSE MISSING.DAT\rx\rLIST\rEXIT\r")
    assert res.returncode == 0
    out = res.stdout
    assert b"Error encountered while opening MISSING.DAT" in out
    # The key is waited for; later commands still use the open database.
    assert b"\nKEPT" in out.split(b"Error encountered while opening MISSING.DAT")[1]
    assert not (d / "MISSING.DAT").exists()


def test_groups_does_nothing(tmp_path):
    res = run(["BROWSE", "groups"], cwd=make_dir(tmp_path, ["KEPT"]))
    assert res.returncode == 0
    assert b"KEPT" not in res.stdout
