"""BROWSE through the real program on a pseudo-terminal: the framed list as
the user sees it (frame, shades and title as their Unicode characters, the
highlighted line), scrolling, quick search by first letter, the editor on the
chosen echo, and another database named on the command line."""
import pathlib
import time

from harness import Terminal, run
from records import config as cfg_record, echo as echo_record


def config(database="BRINDLE.DAT"):
    return cfg_record(database=database, logfile="BRINDLE.LOG")


def echo(tag):
    return echo_record(tag, "About " + tag, updated=(1999, 9, 9))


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


def until(t, check, limit=10):
    """Reads the program's output until check() holds, so a test looks at the
    screen only once the program has drawn what it needs."""
    end = time.time() + limit
    while not check():
        if time.time() > end:
            raise AssertionError("screen never got there:\n" + t.text())
        t._pump(0.1)


def bar_at(t, row, seen=0):
    """Waits until the list has drawn its bar on `row` and stands waiting
    there: the bar's line and the cursor put on it, each starting with the
    same cursor move, at least `seen` + 2 of them so far."""
    seq = b"\x1b[%d;%dH" % (row, LEFT + 2)
    until(t, lambda: t.raw.count(seq) >= seen + 2 and t.raw.endswith(seq))


def key(t, k, row):
    """Types one key into the list and waits until the bar stands on `row`
    again. The list throws away keys typed ahead of it, so keys go one at a
    time."""
    seen = t.raw.count(b"\x1b[%d;%dH" % (row, LEFT + 2))
    t.send(k)
    bar_at(t, row, seen)


def colours(t, row):
    c = t.screen.buffer[row - 1][LEFT + 1]
    return c.fg, c.bg


def test_the_list_on_the_screen(tmp_path):
    t = Terminal(["BROWSE"], cwd=make_dir(tmp_path, TAGS30))
    t.wait_for("TAG00")
    bar_at(t, 4)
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

    key(t, "down", 5)
    key(t, "down", 6)
    assert t.cursor() == (6, 41)
    assert colours(t, 6) == ("cyan", "black")
    assert colours(t, 4) == ("black", "cyan")
    t.send("esc")
    assert t.wait_exit() == 0


def test_scrolling_and_wrapping(tmp_path):
    t = Terminal(["BROWSE"], cwd=make_dir(tmp_path, TAGS30))
    t.wait_for("TAG00")
    bar_at(t, 4)
    key(t, "end", 22)  # items 11 to 29, the bar on 29
    assert shown(t) == TAGS30[11:]
    assert t.cursor() == (22, 41) and colours(t, 22) == ("cyan", "black")
    key(t, "down", 4)  # from the last item back to the first
    assert shown(t) == TAGS30[:19] and t.cursor() == (4, 41)
    key(t, "up", 22)  # and from the first to the last
    assert shown(t) == TAGS30[11:] and t.cursor() == (22, 41)
    key(t, "home", 4)
    key(t, "pgdn", 22)  # the bar to the foot of the window
    assert shown(t) == TAGS30[:19] and t.cursor() == (22, 41)
    key(t, "pgdn", 22)  # a whole window on, but never past the end
    assert shown(t) == TAGS30[11:] and t.cursor() == (22, 41)
    t.send("esc")
    assert t.wait_exit() == 0


def test_quick_search_by_first_letter(tmp_path):
    tags = ["BOATS", "ALPHA", "CATS", "ANTS", "AXES", "DOGS"] + ["Z%02d" % i for i in range(20)]
    t = Terminal(["BROWSE"], cwd=make_dir(tmp_path, tags))
    t.wait_for("BOATS")
    bar_at(t, 4)
    for row in (5, 7, 8, 8):  # a, a, a, and a fourth a stays on the third
        key(t, "a", row)
        assert t.cursor() == (row, 41)
    key(t, "q", 8)  # no tag begins with Q
    assert t.cursor() == (8, 41)
    key(t, "z", 10)
    key(t, "z", 11)
    assert t.cursor() == (11, 41) and item(t, 11) == "Z01"
    key(t, "end", 22)
    key(t, "d", 4)  # backwards to an item above the window: it comes to the top
    assert item(t, 4) == "DOGS" and t.cursor() == (4, 41)
    t.send("esc")
    assert t.wait_exit() == 0


def test_the_chosen_echo_opens_in_the_editor(tmp_path):
    t = Terminal(["BROWSE"], cwd=make_dir(tmp_path, TAGS30))
    t.wait_for("TAG00")
    bar_at(t, 4)
    key(t, "down", 5)
    t.send("enter")
    t.wait_for("F1-Tag")
    assert t.line(1).startswith("TAG01")
    assert "About TAG01" in t.line(2)
    seen = t.raw.count(b"\x1b[4;41H")
    t.send("esc")  # back in the list, which starts on the first item again
    t.wait_for("╒════BRINDLE.DAT═════╕")
    bar_at(t, 4, seen)
    assert t.cursor() == (4, 41)
    t.send("esc")
    assert t.wait_exit() == 0


def test_browse_another_database(tmp_path):
    d = make_dir(tmp_path, TAGS30)
    (d / "OTHER.DAT").write_bytes(echo("ELSEWHERE") + echo("AWAY"))
    t = Terminal(["BROWSE", "OTHER.DAT"], cwd=d)
    t.wait_for("ELSEWHERE")
    bar_at(t, 4)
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
    bar_at(t, 4)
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
