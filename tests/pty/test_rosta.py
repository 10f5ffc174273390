"""ROSTA through the real program: the import into CONVERTS.DAT with and
without questions, the editor kept to an echo-list entry, ROSTA INDEX, and
ROSTA BROWSE on a terminal with its pick list, entry screen and paging."""
import struct
import time

from harness import Terminal, run
from records import REC, TAG, field, records as database_records


def entry(tag, title, rules="", mods="Moderators: Jo Mod, 2:250/1, jo@mod.org\n"):
    return (tag + " KEY\n" + title + "\nA description line.\n"
            "Origin: Fidonet                            Group: Z2\n"
            "Distribution: World\nGateways: none\nLanguage: English\n"
            "# Nodes: 12 Volume: 40/week Rule File: " + rules + "\n"
            "Flags: <Read Only>\nNotes: Be nice\n" + mods +
            "Last changed: 05-Jan-00 by Max Messenger, 1:105/42\n")


LIST = ("Preface\nCopyright 2026\nTAG      KEY\n-------  ---\n===\n\n" +
        entry("ALPHA", "First title", "ALPHA.RUL") + "|------\n" +
        entry("BETA", "Second title") + entry("GAMMA", "Third title"))


def prepare(path):
    # A first run creates BRINDLE.CFG with its defaults (MAIL\ and RULES\).
    run(["X"], cwd=path)
    for name in ("BRINDLE.LOG", "ERROR.LOG"):
        if (path / name).exists():
            (path / name).unlink()
    (path / "MAIL").mkdir()
    (path / "RULES").mkdir()
    (path / "RULES" / "ALPHA.RUL").write_bytes(b"Rule one: be kind.\r\n")
    (path / "ROSTA.CUT").write_bytes(LIST.replace("\n", "\r\n").encode("cp437"))


def wait_until(t, test, what, limit=10):
    """Reads the program's output until test() holds for the screen."""
    end = time.time() + limit
    while not test():
        if time.time() > end:
            raise AssertionError("%s not on screen:\n%s" % (what, t.text()))
        t._pump(0.1)


def wait_question(t, title):
    """Waits for the import's question about the entry with this title: the
    title on screen and the cursor on a question not yet answered (the
    question discards keys typed before it)."""
    def asked():
        row = t.line(t.cursor()[0]).rstrip()
        return title in t.text() and row == "Skip/Edit/Next/Quit? (s/e/N/q)"
    wait_until(t, asked, "the question for " + title)


def wait_editor(t, tag):
    """Waits until the echo editor has drawn its form for the tag (it
    discards keys typed before it starts)."""
    wait_until(t, lambda: t.line(1).startswith(tag) and "Moderator:" in t.text(),
               "the editor on " + tag)


def wait_list(t, title_row, bar):
    """Waits until the pick list is drawn with its title bar on title_row and
    the cursor on its bar at `bar` (the list discards keys typed before it
    reads one)."""
    wait_until(t, lambda: t.line(title_row)[39] == "\u2552" and t.cursor() == bar,
               "the list with its bar at %r" % (bar,))


def wait_entry_drawn(t, before):
    """Waits until the entry screen has been drawn once more than `before`
    times (a redraw of the same entry looks the same)."""
    wait_until(t, lambda: t.raw.count(b"PgDn/PgUp/ESC") > before, "a new entry screen")


def records(path):
    """The records of CONVERTS.DAT, which holds whole records only."""
    assert (path / "CONVERTS.DAT").stat().st_size % REC == 0
    return database_records(path, "CONVERTS.DAT")


def tag(rec):
    return field(rec, TAG, 36)


def test_import_without_questions(tmp_path):
    prepare(tmp_path)
    res = run(["ROSTA", "/N"], cwd=tmp_path)
    assert res.returncode == 0
    assert b"\nALPHA\nBETA\nGAMMA" in res.stdout
    recs = records(tmp_path)
    assert [tag(r) for r in recs] == ["ALPHA", "BETA", "GAMMA"]
    assert all(r[0] == 3 for r in recs)
    assert struct.unpack_from("<i", recs[0], 1084)[0] == 173  # 40 a week
    assert b'Importing ROSTA.CUT and creating "CONVERTS.DAT"' in (
        tmp_path / "BRINDLE.LOG").read_bytes()
    # IMPORT brings the converted entries into the database.
    assert run(["IMPORT", "CONVERTS.DAT", "/U"], cwd=tmp_path).returncode == 0
    assert len((tmp_path / "BRINDLE.DAT").read_bytes()) == 3 * REC


def test_missing_list_ends_with_zero(tmp_path):
    prepare(tmp_path)
    res = run(["ROSTA", "NOSUCH.CUT"], cwd=tmp_path)
    assert res.returncode == 0
    assert (b"Can't find file NOSUCH.CUT\nPlease check your files or read\n"
            b"the documentation for more information.\n") in res.stdout
    assert not (tmp_path / "CONVERTS.DAT").exists()


def test_questions_and_the_editor_on_a_terminal(tmp_path):
    prepare(tmp_path)
    run(["ROSTA", "/N"], cwd=tmp_path)
    run(["IMPORT", "CONVERTS.DAT", "/U"], cwd=tmp_path)
    database = (tmp_path / "BRINDLE.DAT").read_bytes()

    t = Terminal(["ROSTA"], tmp_path)
    wait_question(t, "First title")
    assert "ALPHA" in t.text()
    t.send("s")                       # ALPHA skipped
    wait_question(t, "Second title")
    t.send("e")                       # BETA in the editor
    wait_editor(t, "BETA")
    t.send("pgdn")                    # no other record: back to the import
    wait_question(t, "Third title")
    t.send("e")                       # GAMMA: status to Unlisted, saved
    wait_editor(t, "GAMMA")
    t.send("f2", "esc")
    t.wait_for("Save changes (Y/n)?")
    t.send("y")
    assert t.wait_exit() == 0

    recs = records(tmp_path)
    assert [tag(r) for r in recs] == ["BETA", "GAMMA"]
    assert recs[0][1070] == 0 and recs[1][1070] == 1
    # The open database saw nothing of it.
    assert (tmp_path / "BRINDLE.DAT").read_bytes() == database


def test_index_and_browse_on_a_terminal(tmp_path):
    prepare(tmp_path)
    res = run(["ROSTA", "INDEX", "ROSTA.CUT"], cwd=tmp_path)
    assert res.returncode == 0
    assert b"\nALPHA\nBETA\nGAMMA" in res.stdout
    idx = (tmp_path / "ROSTA.IDX").read_bytes()
    assert len(idx) == 4 * 39
    assert idx[:9] == b"ROSTA.CUT"
    first = struct.unpack_from("<I", idx, 39 + 35)[0]
    assert (tmp_path / "ROSTA.CUT").read_bytes()[first:first + 9] == b"ALPHA KEY"

    t = Terminal(["ROSTA", "BROWSE"], tmp_path)
    t.wait_for("No entries in selected database")   # the empty database waits
    t.send(" ")
    wait_list(t, 3, (4, 41))
    # The list: title bar on row 3 from column 40, the tags below it.
    assert "BROWSE" in t.line(3)
    assert t.line(4)[40:45] == "ALPHA" and t.line(6)[40:45] == "GAMMA"
    t.send("b")
    wait_list(t, 3, (5, 41))
    t.send("enter")
    t.wait_for("PgDn/PgUp/ESC")
    assert t.line(1)[49:62] == "PgDn/PgUp/ESC"
    assert t.line(2).startswith("BETA ")
    assert t.line(3).strip() == "Second title"
    assert "Moderator: Jo Mod" in t.line(4) and "2:250/1" in t.line(4)
    assert "Traffic:   173/mo" in t.text()
    assert "Last Update: 1/5/2000 (Active)" in t.text()
    t.send("pgup")
    t.wait_for("First title")
    assert t.line(2).startswith("ALPHA ")
    assert "[Has Rules]" in t.text()
    t.send("f1")
    t.wait_for("Rule one: be kind.")
    t.send("esc")
    t.wait_for("PgDn/PgUp/ESC")
    drawn = t.raw.count(b"PgDn/PgUp/ESC")
    t.send("pgup")                    # the first entry stays
    wait_entry_drawn(t, drawn)
    assert t.line(2).startswith("ALPHA ") and "First title" in t.line(3)
    t.send("pgdn", "pgdn")
    t.wait_for("Third title")
    t.send("pgdn")                    # past the last: back to the list
    # The list is drawn again over the entry screen, the bar on its first tag.
    wait_list(t, 3, (4, 41))
    assert t.line(4)[40:45] == "ALPHA"
    t.send("esc")
    assert t.wait_exit() == 0


def test_browse_without_an_index(tmp_path):
    prepare(tmp_path)
    res = run(["ROSTA", "BROWSE"], cwd=tmp_path)
    assert res.returncode == 0
    assert b"Must use INDEX to create ROSTA.IDX" in res.stdout


def test_browse_rosta_goes_to_the_echo_list(tmp_path):
    prepare(tmp_path)
    run(["ROSTA", "/N"], cwd=tmp_path)
    run(["IMPORT", "CONVERTS.DAT", "/U"], cwd=tmp_path)
    run(["ROSTA", "INDEX", "ROSTA.CUT"], cwd=tmp_path)
    t = Terminal(["BROWSE", "ROSTA"], tmp_path)
    wait_list(t, 3, (4, 41))
    assert "BROWSE" not in t.line(3)          # the list has no title here
    t.send("g")
    wait_list(t, 3, (6, 41))
    t.send("enter")
    t.wait_for("PgDn/PgUp/ESC")
    assert t.line(2).startswith("GAMMA ")
    t.send("esc")
    wait_list(t, 3, (4, 41))
    t.send("esc")
    assert t.wait_exit() == 0
