"""The main menu, the OS command shell and BATCH files through the real
program: on a pseudo-terminal as the user sees them, and with redirected
input as an unattended run gets it (which must never hang)."""
import pathlib
import time

from harness import Terminal, run
from records import config as cfg_record, echo as echo_record

MENU = ["Main Menu", "", "A - Add echo to list", "B - Browse echoes",
        "C - Change database (BRINDLE.DAT)", "D - Drop echo from list", "E - Edit echoes",
        "F - Find echo in list", "G - Group alphabetically", "L - Long List of echoes",
        "O - cOnfiguration", "S - Short List of echoes", "? - Command line syntax", "Q - Quit",
        "Option:"]


def config():
    return cfg_record(database="BRINDLE.DAT", logfile="BRINDLE.LOG")


def echo(tag):
    return echo_record(tag, "About " + tag, updated=(1999, 9, 9))


def make_dir(path, tags=("HOME", "GARDEN")):
    path = pathlib.Path(path)
    (path / "BRINDLE.CFG").write_bytes(config())
    (path / "BRINDLE.DAT").write_bytes(b"".join(echo(t) for t in tags))
    return path


def until(t, check, limit=10):
    """Reads the program's output until check() holds, so a test looks at the
    screen only once the program has drawn what it needs."""
    end = time.time() + limit
    while not check():
        if time.time() > end:
            raise AssertionError("screen never got there:\n" + t.text())
        t._pump(0.1)


def menus(t):
    """How many times the menu has asked for its option so far."""
    return t.raw.count(b"Option:  ")


def menu_rows(t):
    """The menu's lines as they stand at the bottom of the screen."""
    lines = [l.rstrip() for l in t.lines()]
    start = max(i for i, l in enumerate(lines) if l.endswith("Main Menu"))
    return [lines[start].split(" - any key - ")[-1]] + lines[start + 1:start + len(MENU)]


def start_menu(path):
    t = Terminal([], cwd=path)
    t.wait_for(" - any key - ")
    assert "Brindle Version 3.31" in t.text()
    assert "Main Menu" not in t.text()  # the menu waits for the first key
    t.send("x")
    t.wait_for("Option:")
    until(t, lambda: t.cursor() == (25, 10))
    return t


def test_menu_keys(tmp_path):
    d = make_dir(tmp_path)
    t = start_menu(d)
    assert menu_rows(t) == MENU
    assert t.cursor() == (25, 10)

    t.send("f1")  # a function key: two beeps and the menu again
    until(t, lambda: menus(t) == 2)
    assert t.raw.count(b"\a\a") == 1
    assert menu_rows(t) == MENU
    t.send("z")  # no action: the menu again at once, no pause
    until(t, lambda: menus(t) == 3)
    assert menu_rows(t) == MENU
    assert t.text().count(" - any key - ") == 0  # later redraws do not wait
    t.send("?")  # lower and upper case alike; an action ends in a pause
    t.wait_for("Verbose usage: Brindle")
    until(t, lambda: t.line(25).rstrip() == " - any key -")
    assert t.line(24).rstrip() == "     No options displays interactive menu"
    t.send("x")
    until(t, lambda: menus(t) == 4)
    t.send("q")
    assert t.wait_exit() == 0
    assert b"Bringing up program menu\r\n" in (d / "BRINDLE.LOG").read_bytes()


def test_find_and_edit_from_the_menu(tmp_path):
    t = start_menu(make_dir(tmp_path))
    t.send("f")
    t.wait_for("Enter areatag to find :")
    t.send("garden", "enter")
    t.wait_for("About GARDEN")
    until(t, lambda: t.line(25).rstrip().endswith(" - any key -"))
    t.send("x", "F", "nowhere", "enter")
    t.wait_for("Can't find area")
    t.send("x", "e", "Home", "enter")  # ("home" would be the key)
    t.wait_for("F1-Tag")
    assert t.line(1).startswith("HOME")
    t.send("esc")
    t.wait_for(" - any key - ")
    t.send("x")
    t.wait_for("Option:")
    t.send("q")
    assert t.wait_exit() == 0


def test_browse_from_the_menu(tmp_path):
    t = start_menu(make_dir(tmp_path))
    t.send("b")
    t.wait_for("╒════BRINDLE.DAT═════╕")
    until(t, lambda: t.cursor() == (4, 41))  # the list drawn, the bar on HOME
    assert t.line(4)[39:62] == "│HOME                │▒"
    assert t.line(5)[39:62] == "│GARDEN              │▒"
    t.send("esc")
    t.wait_for(" - any key - ")
    t.send("x")
    t.wait_for("Option:")
    t.send("q")
    assert t.wait_exit() == 0


def test_change_database_from_the_menu(tmp_path):
    d = make_dir(tmp_path)
    (d / "OTHER.DAT").write_bytes(echo("AWAY"))
    (d / "notes.txt").write_bytes(b"")
    t = start_menu(d)
    t.send("c")
    # The mask, preset to *.dat, in red two rows above the cursor.
    t.wait_for("Files: *.dat")
    until(t, lambda: "Files: " in t.line(t.cursor()[0]))
    row, _ = t.cursor()
    assert t.line(row).index("Files: ") == 34  # column 35
    assert t.screen.buffer[row - 1][34].fg == "red"
    t.send("enter")
    # The files in a list of width 14: inner width 15, box of 16 columns from
    # column 25, the shadow beside it, title bar on row 3.
    t.wait_for("OTHER.DAT")
    assert t.line(3)[24:40] == "╒════*.dat═════╕"
    assert t.line(4)[24:41] == "│BRINDLE.DAT   │▒"
    assert t.line(5)[24:41] == "│OTHER.DAT     │▒"
    assert t.line(6)[24:41] == "└" + "─" * 14 + "┘▒"
    assert "notes" not in t.text()
    until(t, lambda: t.cursor() == (4, 26))
    # The list throws away keys typed ahead of it: one key at a time.
    t.send("o")  # the letter finds the file
    until(t, lambda: t.cursor() == (5, 26))
    t.send("enter")
    t.wait_for("Allocating index space for 1 entries")
    t.send("x")
    t.wait_for("C - Change database (OTHER.DAT)")
    t.send("b")
    t.wait_for("AWAY")
    until(t, lambda: t.cursor() == (4, 41))
    t.send("esc", "x", "q")
    assert t.wait_exit() == 0


def test_shell_on_a_terminal(tmp_path):
    t = Terminal(["OS"], cwd=make_dir(tmp_path))
    t.wait_for("Talworth OS:")
    assert "Starting Talworth Operating System" in t.text()
    t.send("list ?", "enter")
    t.wait_for("LIST <SHORT|LONG|LIKE <format file>")
    t.send("list", "enter")
    t.wait_for("GARDEN")
    t.send("Exit", "enter")
    t.wait_for("Exiting Talworth Operating System")
    assert t.wait_exit() == 0


def test_shell_from_a_pipe(tmp_path):
    res = run(["OS"], cwd=make_dir(tmp_path), stdin=b"MSGS\r\rexit\rMSGS\r")
    assert res.returncode == 0
    out = res.stdout
    assert out.count(b"\n\nTalworth OS: ") == 3
    assert out.count(b"Sorry - that option is not available here.") == 1
    assert out.endswith(b"exit\n\n \nExiting Talworth Operating System")
    # The end of input without EXIT ends the shell too.
    res = run(["OS"], cwd=make_dir(tmp_path), stdin=b"MSGS\r", timeout=10)
    assert res.returncode == 0
    assert res.stdout.endswith(b"\nExiting Talworth Operating System")


def test_batch_files(tmp_path):
    d = make_dir(tmp_path)
    # Three commands without EXIT, the last line without a newline; a blank
    # line between them is skipped.
    (d / "JOBS.BAT").write_bytes(b"LIST SHORT\r\n\r\nmsgs\r\nlist ?")
    res = run(["BATCH", "JOBS.BAT"], cwd=d)
    assert res.returncode == 0
    out = res.stdout
    assert b"\nRunning Talworth batch file JOBS.BAT...\nLIST SHORT \n" in out
    assert b"\nHOME                About HOME" in out
    assert b"msgs \n\a\a\nSorry - that option is not available here." in out
    assert out.endswith(b"list ? \nLIST <SHORT|LONG|LIKE <format file>|OUTDATED|DELETED|"
                        b"ACTIVE.\n\t  |UNLISTED|@<group>|![areafile]|#<node>|^<moderator> >")
    log = (d / "BRINDLE.LOG").read_bytes()
    assert b"Running Talworth batch file JOBS.BAT...\r\n" in log
    assert b"Executing verbose options LIST SHORT\r\n" in log

    (d / "STOP.BAT").write_bytes(b"EXIT\nMSGS\n")
    res = run(["BATCH", "STOP.BAT"], cwd=d)
    assert b"Sorry" not in res.stdout and res.stdout.endswith(b"EXIT \n\n ")

    res = run(["BATCH", "NONE.BAT"], cwd=d)
    assert res.returncode == 0
    assert res.stdout.endswith(b"\nRunning Talworth batch file NONE.BAT...\n"
                               b"Error encountered while opening NONE.BAT")
    res = run(["BATCH"], cwd=d)
    assert b"Running" not in res.stdout


def test_unattended_runs_end_by_themselves(tmp_path):
    d = make_dir(tmp_path)
    # No keyboard at all: the first wait of the menu ends the program with 9.
    res = run([], cwd=d, stdin=b"", timeout=10)
    assert res.returncode == 9
    assert b"Timeout... No keyboard activity for interactive option." in res.stderr
    # Input that ends inside the menu or its pause leaves the menu.
    for keys in (b"x", b"x?", b"xb", b"xc", b"xf"):
        res = run([], cwd=d, stdin=keys, timeout=10)
        assert res.returncode == 0, keys
        assert b"Main Menu" in res.stdout, keys
