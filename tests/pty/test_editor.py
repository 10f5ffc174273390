"""The full-screen echo editor and its description editor on a real
pseudo-terminal: the form as the user sees it (texts, columns, colours), the
walk through the fields, editing and the save check, PgUp/PgDn through the
database, and the function keys."""
import datetime
import struct
import time

from harness import Terminal, run
from records import (CREATION, LONGDESC, MOD0, RESTFLAG, SHORTDESC, STATUS, TAG, UPDATE,
                     WARNINGS, echo as echo_record, field, node, put, records)

FILL = "\u2591"  # the light shade of an empty field position


def echo(tag, desc=None, longdesc="", rulefile="", password="", traffic=0, status=0):
    return echo_record(tag, desc if desc is not None else "About " + tag,
                       mods=[node("Ann Mod", "ann@example.org", 2, 250, 100, 0, "fidonet")],
                       status=status, created=(1998, 6, 7), updated=(1999, 9, 9),
                       traffic=traffic, rulefile=rulefile, password=password, desc=longdesc)


def make_dir(path, recs, rules=None):
    run(["X"], cwd=path)  # BRINDLE.CFG with its defaults
    cfg = bytearray((path / "BRINDLE.CFG").read_bytes())
    put(cfg, 1, node("Jo Moderator", "jo@example.org", 3, 633, 1))
    (path / "BRINDLE.CFG").write_bytes(bytes(cfg))
    (path / "BRINDLE.DAT").write_bytes(b"".join(recs))
    (path / "RULES").mkdir(exist_ok=True)
    (path / "MAIL").mkdir(exist_ok=True)
    for name, body in (rules or {}).items():
        (path / "RULES" / name).write_bytes(body.encode("latin-1"))


DESC = ("A place to talk about the weather in every corner of the world, from light rain "
        "to storms, and how the sysops keep their systems running through them all.")


def until(t, check, limit=10):
    """Reads the program's output until check() holds, so a test looks at the
    screen only once the program has drawn what it needs."""
    end = time.time() + limit
    while not check():
        if time.time() > end:
            raise AssertionError("screen never got there:\n" + t.text())
        t._pump(0.1)


def at(t, row, col):
    until(t, lambda: t.cursor() == (row, col))


def open_editor(tmp_path, args=("EDIT", "WEATHER"), **kw):
    make_dir(tmp_path, [echo("AAA"),
                        echo("WEATHER", "Weather talk", DESC, "WEATHER.RUL", "sesame", 70000),
                        echo("ZZZ")], **kw)
    t = Terminal(list(args), cwd=tmp_path)
    t.wait_for("F1-Tag F2-Status")
    until(t, lambda: t.cursor()[0] == 2)  # the first field is open
    return t


def shown(t, row):
    """A screen row without the fill of an open field, trailing blanks cut."""
    return t.line(row).replace(FILL, " ").rstrip()


def cell(t, row, col):
    return t.screen.buffer[row - 1][col - 1]


def test_form_texts_columns_and_colours(tmp_path):
    t = open_editor(tmp_path)
    rows = {
        1: "WEATHER" + " " * 28 + "     Listed: 6/7/1998",
        2: " Weather talk",
        3: " Moderator: Ann Mod" + " " * 18 + "2:250/100@fidonet",
        4: "  email: ann@example.org",
        5: " CoMod:",
        9: " Traffic: 70000/mo                   Last Update: 9/9/1999 (Active)",
        10: " Flags: [Has Rules]",
        12: " Origin:" + " " * 29 + "Group:",
        15: " Messenger:",
        17: " Password: ******" + " " * 20 + "Rule file: WEATHER.RUL",
        25: "F1-Tag F2-Status F3-Upd F4-Desc F5-Rules F6-Subm F7-Flags F8-ImpDesc F9-WarnCnt",
    }
    for row, want in rows.items():
        assert shown(t, row) == want, row
    # The first six wrapped description lines, indented by four.
    assert shown(t, 18).startswith("    A place to talk about the weather in every corner of the")
    assert shown(t, 19).startswith("    world, from light rain")
    assert "sesame" not in t.text()
    # The address begins at column 38, where its field is.
    assert t.line(3).index("2:250") == 37
    # Field 2 is open: its fill runs to column 71, the cursor at the end of the value.
    assert t.line(2)[13:71] == FILL * 58
    assert t.cursor() == (2, 2 + len("Weather talk"))
    # Colours: tag yellow (bright brown), traffic brown, status bright green,
    # the key bar yellow, the description cyan.
    assert cell(t, 1, 1).fg == "brown" and cell(t, 1, 1).bold
    assert cell(t, 9, 12).fg == "brown" and not cell(t, 9, 12).bold
    assert cell(t, 9, 60).fg == "green" and cell(t, 9, 60).bold
    assert cell(t, 25, 1).fg == "brown" and cell(t, 25, 1).bold
    assert cell(t, 18, 5).fg == "cyan" and not cell(t, 18, 5).bold
    t.send("esc")
    t.wait_for("- any key -")
    t.send("x")
    assert t.wait_exit() == 0


def test_walk_edit_and_save(tmp_path):
    t = open_editor(tmp_path)
    t.send("enter")
    at(t, 3, 13 + len("Ann Mod"))
    t.send("up", "up")  # back over field 2 to the rule file
    at(t, 17, 49 + len("WEATHER.RUL"))
    t.send("enter")     # and round to the short description
    at(t, 2, 2 + len("Weather talk"))
    t.send("enter", "enter")
    at(t, 3, 38 + len("2:250/100@fidonet"))
    # The address without a zone takes the zone of the moderator's own address.
    t.send("\x19", "250/7", "enter")
    until(t, lambda: shown(t, 3).endswith("3:250/7"))
    t.send("esc")
    t.wait_for("Save changes (Y/n)?")
    assert t.line(23).startswith("Save changes (Y/n)?")
    t.send("y")
    t.wait_for("- any key -")
    t.send("x")
    assert t.wait_exit() == 0
    rec = records(tmp_path)[1]
    assert struct.unpack("<4H", rec[MOD0 + 116:MOD0 + 124]) == (3, 250, 7, 0)
    assert "Editing echo WEATHER" in (tmp_path / "BRINDLE.LOG").read_text("latin-1")


def test_page_keys_move_through_the_database(tmp_path):
    t = open_editor(tmp_path)
    t.send("!", "pgdn")
    t.wait_for("Save changes (Y/n)?")
    t.send("n")
    t.wait_for("ZZZ ")
    assert shown(t, 1).startswith("ZZZ")
    assert shown(t, 2) == " About ZZZ"
    t.send("pgup")
    t.wait_for("WEATHER ")
    assert shown(t, 2) == " Weather talk"  # the change was dropped
    t.send("pgup")
    t.wait_for("AAA ")
    t.send("pgup")  # no record before the first: the editor ends
    t.wait_for("- any key -")
    t.send("x")
    assert t.wait_exit() == 0
    assert records(tmp_path)[1][SHORTDESC:SHORTDESC + 13] == b"Weather talk\0"


def test_status_flags_and_warnings(tmp_path):
    t = open_editor(tmp_path)
    t.send("f2")
    t.wait_for("(Unlisted)")
    t.send("f2")
    t.wait_for("(Deleted)")
    today = datetime.date.today()
    assert "  Deleted: %d/%d/%d" % (today.month, today.day, today.year) in t.line(1)
    t.send("f2")
    t.wait_for("(Active)")
    assert "Deleted:" not in t.line(1)  # nothing left behind on row 1
    t.send("f7")
    t.wait_for("Toggle 1-Members; 2-Sysops; 3-Approval; 4-ReadOnly; 5-RealNames:")
    assert t.line(23).startswith("Toggle 1-Members")
    t.send("4")
    t.wait_for("<Read Only>")
    assert shown(t, 10) == " Flags: <Read Only> [Has Rules]"
    t.send("f9")
    until(t, lambda: t.line(1)[60:70] == "Warnings: ")
    t.send("\x19", "7", "enter")
    # The form again: the count in red behind its label.
    until(t, lambda: cell(t, 1, 71).fg == "red" and t.cursor()[0] != 1)
    assert t.line(1)[60:].rstrip() == "Warnings: 7"
    t.send("esc")
    t.wait_for("Save changes (Y/n)?")
    t.send("enter")  # Enter counts as yes
    t.wait_for("- any key -")
    t.send("x")
    assert t.wait_exit() == 0
    rec = records(tmp_path)[1]
    assert rec[RESTFLAG] == 0x08
    assert rec[STATUS] == 0
    assert struct.unpack("<h", rec[WARNINGS:WARNINGS + 2])[0] == 7


def test_update_and_forward(tmp_path):
    t = open_editor(tmp_path, rules={"WEATHER.RUL": "Be kind.\n"})
    t.send("f3")
    t.wait_for("Update this entry (Y/n)?")
    t.send("y")
    t.wait_for("Forward this submission (Y/n)?")
    t.send("y")
    t.wait_for("Submit rules for this submission (Y/n)?")
    t.send("n")
    today = datetime.date.today()
    t.wait_for("Last Update: %d/%d/%d" % (today.month, today.day, today.year))
    assert "Last Update: %d/%d/%d" % (today.month, today.day, today.year) in t.line(9)
    # Written at once: the file holds the new date before the editor is left.
    rec = records(tmp_path)[1]
    assert struct.unpack("<hbb", rec[UPDATE:UPDATE + 4]) == (today.year, today.day, today.month)
    assert len(list((tmp_path / "MAIL").iterdir())) == 1
    t.send("esc")  # nothing changed since: no question
    t.wait_for("- any key -")
    assert "Save changes" not in t.text()
    t.send("x")
    assert t.wait_exit() == 0
    log = (tmp_path / "BRINDLE.LOG").read_text("latin-1")
    assert "Updating area WEATHER" in log


def test_description_editor(tmp_path):
    t = open_editor(tmp_path)
    t.send("f4")
    t.wait_for("(F4 to end description edit)")
    until(t, lambda: t.cursor()[0] == 9)  # all lines drawn, the first one open
    assert t.line(8).startswith("(F4 to end description edit)")
    assert t.line(9).startswith("> A place to talk about the weather in every corner of the")
    assert t.line(23).startswith(">")
    t.send("up")  # line 1 up to line 15
    at(t, 23, 3)
    t.send("Stay dry.", "f4")
    until(t, lambda: "(F4 to end" not in t.text() and "F1-Tag" in t.text())
    t.send("esc")
    t.wait_for("Save changes (Y/n)?")
    t.send("y")
    t.wait_for("- any key -")
    t.send("x")
    assert t.wait_exit() == 0
    assert field(records(tmp_path)[1], LONGDESC, 1111) == DESC + " Stay dry."


def test_rule_pager_and_description_import(tmp_path):
    (tmp_path / "NEWDESC.TXT").write_bytes(b"First line\r\nSecond line\r\nThird line\r\n")
    t = open_editor(tmp_path, rules={"WEATHER.RUL": "Rule one.\nRule two.\n"})
    t.send("f5")
    t.wait_for('Reading rule file "WEATHER.RUL" for area WEATHER')
    assert "Rule two." in t.text()
    t.send("esc")  # only ends the paging
    t.wait_for("F1-Tag")
    until(t, lambda: t.cursor()[0] == 2)
    t.send("f8")
    t.wait_for("Import file:")
    assert t.line(25).index("Import file:") == 34
    t.send("*.TXT", "enter")  # a mask: the matching files in a pick list
    t.wait_for("NEWDESC.TXT")
    assert t.line(4).index("NEWDESC.TXT") == 25  # inside the list's left border at 25
    t.send("enter")
    t.wait_for("Import file into description (Y/n)?")
    t.send("y")
    for n, answer in enumerate(("k", "d", "enter")):
        # The question for this line (each line has its own): a key sent
        # before it is asked would be thrown away with the typed-ahead input.
        until(t, lambda: t.text().count("Keep/discard line (K/d)?") == n + 1)
        t.send(answer)
    t.wait_for("F1-Tag")
    assert shown(t, 18) == "     First line Third line"
    t.send("esc")
    t.wait_for("Save changes (Y/n)?")
    t.send("y")
    t.wait_for("- any key -")
    t.send("x")
    assert t.wait_exit() == 0
    assert field(records(tmp_path)[1], LONGDESC, 1111) == " First line Third line"


def test_option_e_and_unknown_area(tmp_path):
    t = open_editor(tmp_path, args=("-e", "weather"))
    t.send("f1")
    at(t, 1, 1 + len("WEATHER"))
    t.send("\x19", "WEATHER.TALK", "enter")
    t.wait_for("WEATHER.TALK")
    t.send("esc")
    t.wait_for("Save changes (Y/n)?")
    t.send("y")
    t.wait_for("- any key -")
    t.send("x")
    assert t.wait_exit() == 0
    assert field(records(tmp_path)[1], TAG, 36) == "WEATHER.TALK"

    r = run(["EDIT", "NOSUCH"], cwd=tmp_path, stdin=b"x")
    assert b"Can't find area NOSUCH; get short list and retry" in r.stdout


def test_add_of_an_existing_tag_opens_the_editor(tmp_path):
    make_dir(tmp_path, [echo("AAA"), echo("WEATHER", "Weather talk")])
    t = Terminal(["ADD"], cwd=tmp_path)
    t.wait_for("Enter areatag    :")
    t.send("weather", "enter")
    t.wait_for("Update/cancel (U/c)?")
    t.send("u")
    t.wait_for("F1-Tag F2-Status")
    assert shown(t, 1).startswith("WEATHER ")
    assert shown(t, 2) == " Weather talk"
    t.send(" and more", "enter", "esc")
    t.wait_for("Save changes (Y/n)?")
    t.send("y")
    assert t.wait_exit() == 0
    assert field(records(tmp_path)[1], SHORTDESC, 72) == "Weather talk and more"


def test_end_of_input_never_hangs_the_editor(tmp_path):
    make_dir(tmp_path, [echo("AAA"), echo("WEATHER", "Weather talk", DESC)])
    before = (tmp_path / "BRINDLE.DAT").read_bytes()
    cases = [
        (b"", 0),                  # nothing typed: the editor leaves, nothing to save
        (b"\x1bOS", 0),            # F4: input ends inside the description editor
        (b"\x1bOSmore", 0),        # ... after typing into a line, which is not taken
        (b"!\r", 9),               # a change: the save check cannot be answered
    ]
    for keys, code in cases:
        r = run(["EDIT", "WEATHER"], cwd=tmp_path, stdin=keys, timeout=20)
        assert r.returncode == code, keys
        assert (tmp_path / "BRINDLE.DAT").read_bytes() == before, keys
        if keys.startswith(b"\x1bOS"):
            assert b"(F4 to end description edit)" in r.stdout


def test_an_import_given_up_leaves_nothing_around_the_form(tmp_path):
    (tmp_path / "NEWDESC.TXT").write_bytes(b"First line\n")
    t = open_editor(tmp_path)
    before = [shown(t, row) for row in range(3, 24)]
    for keys, question in ((("*.TXT", "enter"), "NEWDESC.TXT"),
                           (("NEWDESC.TXT", "enter"), "Import file into description (Y/n)?")):
        t.send("f8")
        t.wait_for("Import file:")
        t.send(*keys)
        t.wait_for(question)
        t.send("esc" if question == "NEWDESC.TXT" else "n")  # leave the list / refuse
        t.wait_for("F1-Tag")
        until(t, lambda: t.cursor()[0] not in (23, 25) and "Import file" not in t.text())
        # Neither the file list nor the question stays on the screen.
        assert [shown(t, row) for row in range(3, 24)] == before
    t.send("esc")
    t.wait_for("- any key -")
    t.send("x")
    assert t.wait_exit() == 0
    assert field(records(tmp_path)[1], LONGDESC, 1111) == DESC


def test_a_deleted_echo_keeps_every_label_on_its_row(tmp_path):
    # Added and deleted on a day with a two-digit month and day: both dates
    # on row 1 take ten columns, so "Deleted: 12/23/2026" ends in column 80.
    rec = bytearray(echo("NEWTAG", "New echo"))
    put(rec, CREATION, struct.pack("<hbb", 2026, 23, 12))
    make_dir(tmp_path, [echo("AAA"), bytes(rec)])
    t = Terminal(["EDIT", "NEWTAG"], cwd=tmp_path, date="2026-12-23 10:00:00")
    t.wait_for("F1-Tag F2-Status")
    until(t, lambda: t.cursor()[0] == 2)
    t.send("f2")
    t.wait_for("(Unlisted)")
    t.send("f2")
    t.wait_for("(Deleted)")
    assert t.line(1) == "NEWTAG" + " " * 29 + "     Listed: 12/23/2026   Deleted: 12/23/2026"
    labels = {2: " New echo", 3: " Moderator: Ann Mod", 4: "  email: ann@example.org",
              5: " CoMod:", 9: " Traffic:", 11: " Notes:", 12: " Origin:", 15: " Messenger:",
              17: " Password:",
              25: "F1-Tag F2-Status F3-Upd F4-Desc F5-Rules F6-Subm F7-Flags F8-ImpDesc F9-WarnCnt"}
    for row, label in labels.items():
        assert shown(t, row).startswith(label), row
    assert t.text().count("NEWTAG") == 1
    # Each field is edited on its label's row, all the way round the form.
    rows = [3, 3, 4, 5, 5, 6, 7, 7, 8, 9, 11, 12, 12, 13, 14, 15, 15, 16, 17, 17, 2]
    for row in rows:
        t.send("enter")
        assert t.cursor()[0] == row, (row, t.text())
    # Text typed into the moderator's name lands behind its label.
    t.send("enter", "\x19", "Bea Mod")
    assert shown(t, 3).startswith(" Moderator: Bea Mod")
    assert t.text().count("NEWTAG") == 1
    t.send("esc")
    t.wait_for("Save changes (Y/n)?")
    t.send("n")
    t.wait_for("- any key -")
    t.send("x")
    assert t.wait_exit() == 0
