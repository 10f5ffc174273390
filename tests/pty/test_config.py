"""BRINDLE.CFG and the configuration editor through the real program: the
first run in an empty directory, the form on a terminal, field order,
directory checks, and the start-up paths that reach the editor."""
import struct

from harness import Terminal, run
from records import (CFG_SIZE, LISTKEEPER, MAILPATH, OTHERBIT, REPLYBIT, RULETYPE, SUBMITFROM,
                     config as cfg_record, field, node)


def config(ruletype=0, otherbit=0, mailpath="", rulepath="", size=CFG_SIZE, version=3):
    """A configuration record with the given settings and no directories to check."""
    return cfg_record(version=version, listkeeper=node("Ann Moderator", "", 2, 250, 101),
                      otherlistkeeper=node("FERNHOLM", "", 1, 1, 10), database="BRINDLE.DAT",
                      logfile="BRINDLE.LOG", mailpath=mailpath, rulepath=rulepath,
                      ruletype=ruletype, otherbit=otherbit, size=size)


def wait_for_form(t):
    """Waits until the editor has drawn its whole form, down to the last row,
    and stands in its first field."""
    t.wait_for("Brindle Configuration")
    t.wait_for("Origin line:")
    t.settle()


def test_first_run_creates_the_file_and_opens_the_editor(tmp_path):
    t = Terminal([], cwd=tmp_path)
    wait_for_form(t)
    assert (tmp_path / "BRINDLE.CFG").stat().st_size == CFG_SIZE
    assert t.line(1).strip() == "Brindle Configuration"
    assert t.line(1).index("Brindle") == 29  # column 30
    # Labels, values and the address column as a new user first sees them.
    form = {
        4: "Moderator:      F. H. Messenger          1:105/42",
        5: "Database file:  BRINDLE.DAT",
        6: "Log file:       BRINDLE.LOG",
        7: "Mail path:      MAIL\\",
        8: "Rules path:     RULES\\",
        9: "Secure Inbound:",
        12: "ListKeeper:     FERNHOLM                 1:1/10",
        13: "email Gateway:",
        14: "Update period (days): 0",
        15: "Submit ruletext:      N",
        16: "Touch rule files:",
        17: "Netmail defaults:      Private",
        18: "                       Crash",
        19: "                       Kill/Sent",
        20: "                       Hold",
        21: "Announce echo:",
        22: "Announce from:",
        23: "Origin line:",
    }
    for row, want in form.items():
        assert t.line(row).rstrip().replace("\u2591", " ").rstrip() == want, row
    # The cursor waits at the end of the moderator's name.
    assert t.cursor() == (4, 17 + len("F. H. Messenger"))

    t.send("esc")
    t.wait_for("Directory MAIL not found. Create (Y/n)?")
    assert t.line(23).startswith("Directory MAIL not found. Create (Y/n)?")
    t.send("enter")
    t.wait_for("Directory RULES not found.")
    t.send("enter")
    # Start-up goes on with the saved configuration: the database is created.
    t.wait_for("No entries in selected database")
    assert (tmp_path / "MAIL").is_dir() and (tmp_path / "RULES").is_dir()
    data = (tmp_path / "BRINDLE.CFG").read_bytes()
    assert len(data) == CFG_SIZE
    assert field(data, MAILPATH, 66) == "MAIL\\"
    # The saved record carries SubmitFrom = ListKeeper.
    assert data[SUBMITFROM:SUBMITFROM + 148] == data[LISTKEEPER:LISTKEEPER + 148]
    assert (tmp_path / "BRINDLE.DAT").exists()
    t.child.terminate(force=True)


def test_up_in_the_first_field_reaches_origin_line_and_enter_comes_back(tmp_path):
    (tmp_path / "BRINDLE.CFG").write_bytes(config())
    t = Terminal(["CONFIG"], cwd=tmp_path)
    wait_for_form(t)
    assert t.cursor() == (4, 17 + len("Ann Moderator"))
    t.send("up")
    assert t.cursor() == (23, 17)  # in "Origin line"
    t.send("up", "up", "up")
    assert t.cursor() == (20, 23)  # on the check box of "Hold"
    t.send(" ")
    assert t.line(20).rstrip() == " " * 22 + "\u221aHold"
    t.send("enter")
    assert t.cursor() == (21, 17)  # "Announce echo" follows "Hold"
    t.send("enter", "enter")
    assert t.cursor() == (23, 17)
    t.send("enter")
    assert t.cursor() == (4, 17 + len("Ann Moderator"))
    t.send("enter")
    assert t.cursor() == (4, 42 + len("2:250/101"))  # the moderator's address field
    t.send("esc")
    assert t.wait_exit() == 0
    data = (tmp_path / "BRINDLE.CFG").read_bytes()
    assert data[REPLYBIT] == 0x08


def test_mail_path_gets_its_backslash_and_the_directory_is_offered(tmp_path):
    (tmp_path / "BRINDLE.CFG").write_bytes(config(mailpath="MAIL\\"))
    t = Terminal(["CONFIG"], cwd=tmp_path)
    wait_for_form(t)
    t.send("enter", "enter", "enter", "enter")
    assert t.cursor() == (7, 17 + len("MAIL\\"))
    t.send("\x19", "OUTBOUND", "enter")
    assert t.line(7).rstrip() == "Mail path:      OUTBOUND"
    t.send("esc")
    t.wait_for("Directory OUTBOUND not found. Create (Y/n)?")
    t.send("y")
    t.wait_for("Making directory OUTBOUND")
    assert t.wait_exit() == 0
    assert (tmp_path / "OUTBOUND").is_dir()
    data = (tmp_path / "BRINDLE.CFG").read_bytes()
    assert field(data, MAILPATH, 66) == "OUTBOUND\\"
    assert not (tmp_path / "BRINDLE.LOG").exists()  # CONFIG alone opens no log


def test_touch_rule_files_letter_only_for_attached_rules(tmp_path):
    for ruletype, shown in ((1, "Touch rule files:     Y"), (2, "Touch rule files:")):
        (tmp_path / "BRINDLE.CFG").write_bytes(config(ruletype=ruletype, otherbit=0x81))
        t = Terminal(["CONFIG"], cwd=tmp_path)
        wait_for_form(t)
        assert t.line(16).rstrip() == shown
        if ruletype == 2:
            assert t.line(15).rstrip() == "Submit ruletext:      Y"
            t.send(*["enter"] * 13)
            assert t.cursor() == (16, 23)
            t.send("n")  # changed although no letter is shown
            assert t.line(16).rstrip() == "Touch rule files:"
        t.send("esc")
        assert t.wait_exit() == 0
    data = (tmp_path / "BRINDLE.CFG").read_bytes()
    assert data[OTHERBIT] == 0x80
    assert data[RULETYPE] == 2


def test_switching_ruletext_on_removes_the_letter(tmp_path):
    (tmp_path / "BRINDLE.CFG").write_bytes(config(ruletype=1))
    t = Terminal(["CONFIG"], cwd=tmp_path)
    wait_for_form(t)
    assert t.line(16).rstrip() == "Touch rule files:     N"
    t.send(*["enter"] * 12)
    t.send("y")
    assert t.line(15).rstrip() == "Submit ruletext:      Y"
    assert t.cursor() == (16, 23)  # the field itself shows its letter while it is edited
    t.send("up")
    assert t.line(16).rstrip() == "Touch rule files:"
    t.send("esc")
    assert t.wait_exit() == 0


def test_addresses_are_shown_prefilled_and_parsed_back(tmp_path):
    (tmp_path / "BRINDLE.CFG").write_bytes(config())
    t = Terminal(["CONFIG"], cwd=tmp_path)
    wait_for_form(t)
    t.send("enter", "\x19", "3:33/7.1@fidonet", "enter")
    assert t.line(4).rstrip() == "Moderator:      Ann Moderator            3:33/7.1@fidonet"
    t.send(*["enter"] * 8)  # to the gateway's address
    t.send("gate.example.org", "enter")
    assert t.line(13).rstrip() == "email Gateway:                           gate.example.org"
    t.send("esc")
    assert t.wait_exit() == 0
    data = (tmp_path / "BRINDLE.CFG").read_bytes()
    assert struct.unpack("<4H", data[LISTKEEPER + 116:LISTKEEPER + 124]) == (3, 33, 7, 1)
    assert field(data, LISTKEEPER + 124, 24) == "fidonet"
    assert data[SUBMITFROM:SUBMITFROM + 148] == data[LISTKEEPER:LISTKEEPER + 148]


def test_configure_and_option_c_reach_the_editor_with_everything_open(tmp_path):
    for args in (["CONFIGURE"], ["-c"]):
        (tmp_path / "BRINDLE.CFG").write_bytes(config())
        t = Terminal(args, cwd=tmp_path)
        t.wait_for("No entries in selected database")
        t.send("x")
        wait_for_form(t)
        t.send("esc")
        t.wait_for("No entries in selected database")  # reopened and indexed again
        t.send("x")
        t.wait_exit()
        log = (tmp_path / "BRINDLE.LOG").read_bytes()
        assert log.count(b"Editing program configuration") == 1, args
        (tmp_path / "BRINDLE.LOG").unlink()


def test_configuration_file_errors(tmp_path):
    # A short file, as upgrade3 writes it, loads; the editor saves it whole.
    (tmp_path / "BRINDLE.CFG").write_bytes(config(size=4501))
    res = run(["CONFIG"], cwd=tmp_path)
    assert res.returncode == 0
    assert (tmp_path / "BRINDLE.CFG").stat().st_size == CFG_SIZE

    (tmp_path / "BRINDLE.CFG").write_bytes(config(version=2))
    res = run(["LIST"], cwd=tmp_path)
    assert res.returncode == 1
    assert b"Need to update files with upgrade2" in res.stdout

    (tmp_path / "BRINDLE.CFG").unlink()
    (tmp_path / "BRINDLE.CFG").mkdir()  # can be neither opened nor created
    res = run(["LIST"], cwd=tmp_path)
    assert res.returncode == 9
