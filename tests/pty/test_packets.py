"""Echomail packets and rules through the real program, read back by a real
tosser: crashmail tosses our announcement and rules packet into its areas
and exports a file-attach rules netmail with the rule file in its outbound
flow. Also POST with other words, unknown areas and a missing rule file, and
the rules message that is not sent (TO a name, attach path too long).
Mail that peers keep: MSGID serials that never repeat (a weekly job, many
messages in one run and in many runs), a point moderator's announcement
that its tosser sends on to the boss, and the announcement settings made in
the configuration editor."""
import datetime
import re
import shutil
import struct
import subprocess
import tempfile
from pathlib import Path

import pytest

from harness import Terminal, run
from records import (ANN_AREATAG, ANNOUNCE_FROM, ORIGINLINE, config, echo as echo_record, field,
                     node)
from test_config import wait_for_form

CRASHMAIL = shutil.which("crashmail")
needs_crashmail = pytest.mark.skipif(CRASHMAIL is None, reason="crashmail not installed")

RULES = b"Be nice.\r\n---\r\nThat is all.\r\n"


@pytest.fixture
def short_dir():
    """A working directory with a short absolute path: a file-attach subject
    holds at most 71 characters, crashmail's area paths at most 79, and
    pytest's own directories are longer."""
    path = Path(tempfile.mkdtemp(prefix="bp", dir="/tmp"))
    yield path
    shutil.rmtree(path, ignore_errors=True)


def echo(tag, title, rules="", password=""):
    """One 2481-byte version-3 echo record."""
    return echo_record(tag, title, msgr=node("Msgr Name"),
                       mods=[node("Some Moderator", "", 2, 250, 7)], created=(2024, 1, 1),
                       updated=(2025, 6, 17), nodes=10, origin="FidoNet", rulefile=rules,
                       password=password, language="English", desc="A long description.")


def setup_system(path, ruletype=1, rulepath="RULES\\", me=None, ann_areatag="ANNOUNCE",
                 originline="A 100% test system", announce_from="Echo Announcer"):
    """A configured system 2:250/100 with MYECHO (rules MYECHO.RUL) and NORULES."""
    me = me or node("Moder Ator", "", 2, 250, 100)
    cfg = config(listkeeper=me, ruletype=ruletype, mailpath="MAIL\\", secure="SECURE\\",
                 database="BRINDLE.DAT", logfile="BRINDLE.LOG", ann_areatag=ann_areatag,
                 originline=originline, rulepath=rulepath,
                 otherlistkeeper=node("List Keeper", "", 2, 2, 1), submitfrom=me,
                 announce_from=announce_from)
    path.joinpath("BRINDLE.CFG").write_bytes(cfg)
    path.joinpath("BRINDLE.DAT").write_bytes(
        echo("MYECHO", "My own echo", "MYECHO.RUL", "secret") + echo("NORULES", "No rules here"))
    for d in ("MAIL", "SECURE"):
        path.joinpath(d).mkdir()
    rules_dir = path.joinpath(*rulepath.rstrip("\\").split("\\"))
    rules_dir.mkdir(parents=True)
    rules_dir.joinpath("MYECHO.RUL").write_bytes(RULES)
    return rules_dir.joinpath("MYECHO.RUL")


def crashmail(path, *command, home="cm", aka="2:250/100.0", inbound=None, links=(),
              options=()):
    """Runs crashmail in path/home as the system `aka`, tossing what is in
    `inbound` (our SECURE inbound unless given) and keeping netmail in our
    MAIL directory. The ANNOUNCE area is sent on to the nodes in `links`;
    `options` are further lines of its settings (CHECKSEENBY)."""
    cm = path / home
    for d in ("areas/MYECHO", "areas/ANNOUNCE", "bad", "outb", "tmp"):
        (cm / d).mkdir(parents=True, exist_ok=True)
    prefs = cm / "crashmail.prefs"
    prefs.write_text("\n".join([
        'SYSOP "Moder Ator"',
        'LOGFILE "%s/crashmail.log"' % cm,
        'LOGLEVEL 6',
        'DUPEFILE "%s/dupes" 200' % cm,
        'DUPEMODE BAD',
        'DEFAULTZONE 2',
        'INBOUND "%s"' % (inbound or path / "SECURE"),
        'OUTBOUND "%s/outb"' % cm,
        'TEMPDIR "%s/tmp"' % cm,
        'CREATEPKTDIR "%s/tmp"' % cm,
        'PACKETDIR "%s/outb"' % cm,
        'STATSFILE "%s/stats"' % cm,
    ] + list(options) + [
        'AKA %s' % aka,
        'DOMAIN "FidoNet"',
        'NODE 2:2/1.0 "" ""',
    ] + ['NODE %s "" ""' % n for n in links] + [
        'ROUTE "2:2/1.0" "2:2/1.0" %s' % aka,
        'NETMAIL "NETMAIL" %s MSG "%s/MAIL"' % (aka, path),
        'AREA "BAD" %s MSG "%s/bad"' % (aka, cm),
        'AREA "MYECHO" %s MSG "%s/areas/MYECHO"' % (aka, cm),
        'AREA "ANNOUNCE" %s MSG "%s/areas/ANNOUNCE"' % (aka, cm),
    ] + (['EXPORT ' + " ".join(links)] if links else [])) + "\n")
    res = run_tool([CRASHMAIL, "SETTINGS", str(prefs)] + list(command), cwd=cm)
    assert res.returncode == 0, res.stdout
    return cm


def run_tool(argv, cwd):
    return subprocess.run(argv, cwd=cwd, capture_output=True, timeout=60)


def stored(path):
    """A stored message: (from, to, subject, text)."""
    data = path.read_bytes()
    field = lambda a, b: data[a:b].split(b"\0")[0].decode("cp437")
    return field(0, 36), field(36, 72), field(72, 144), data[190:].split(b"\0")[0]


def area_messages(directory):
    """The messages crashmail stored in an area (1.msg holds its highwater mark)."""
    return [stored(p) for p in sorted(directory.glob("*.msg")) if p.name != "1.msg"]


@needs_crashmail
def test_crashmail_tosses_announcement_and_rules(short_dir):
    # crashmail cuts the path of a message area at 79 characters; under
    # pytest's numbered directories the ANNOUNCE area would become ANNOUNC.
    tmp_path = short_dir
    setup_system(tmp_path)
    res = run(["UPDATE", "MYECHO", "/A"], cwd=tmp_path)
    assert res.returncode == 0
    assert b"  Creating fernholm announcment in AREA: ANNOUNCE for MYECHO" in res.stdout
    res = run(["POST", "RULES", "myecho"], cwd=tmp_path)
    assert res.returncode == 0
    assert b"\nPosting rules for echo myecho" in res.stdout

    pkt = (tmp_path / "SECURE" / "00fa0064.PKT").read_bytes()
    assert struct.unpack_from("<HH", pkt, 0) == (100, 100)
    assert struct.unpack_from("<H", pkt, 18) == (2,)
    assert pkt.endswith(b"\0\0\0") and not pkt.endswith(b"\0\0\0\0")

    cm = crashmail(tmp_path, "TOSS", "NOSECURITY")
    assert not list((tmp_path / "SECURE").iterdir()), "packet left in the inbound"
    assert area_messages(cm / "bad") == []

    [(sender, to, subject, body)] = area_messages(cm / "areas" / "ANNOUNCE")
    assert (sender, to, subject) == ("Echo Announcer", "All", "Update - MYECHO")
    assert b"PID: Brindle 3.31\r\nFernholm Announcement ...\r\n\r\nMYECHO" in body
    assert b"My own echo" in body
    assert b"\r--- Brindle 3.31\r * Origin: A 100% test system (2:250/100.0)\r" in body

    [(sender, to, subject, body)] = area_messages(cm / "areas" / "MYECHO")
    assert (sender, to, subject) == ("Moder Ator", "All", "MYECHO rules")
    assert (b"\r\nRules for area MYECHO ...\r\n" + RULES +
            b"\r--- Brindle 3.31\r * Origin: A 100% test system (2:250/100.0)\r") in body


def test_post_does_nothing_but_post_rules(tmp_path):
    setup_system(tmp_path)
    for words in (["POST", "QUERY", "MYECHO"], ["POST", "FILE", "MYECHO"],
                  ["POST", "RULES", "NOSUCH"]):
        res = run(words, cwd=tmp_path)
        assert res.returncode == 0
        assert b"rules" not in res.stdout.lower()
    assert not list((tmp_path / "SECURE").iterdir())

    res = run(["POST", "RULES", "NORULES"], cwd=tmp_path)
    assert res.returncode == 0
    assert b"\nError: RULES\\ missing" in res.stdout
    assert b"Error: RULES\\ missing\r\n" in (tmp_path / "BRINDLE.LOG").read_bytes()
    assert not list((tmp_path / "SECURE").iterdir())


@needs_crashmail
def test_file_attach_rules_reach_the_outbound_flow(short_dir):
    tmp_path = short_dir
    rule_file = setup_system(tmp_path)
    res = run(["SUBMIT", "MYECHO"], cwd=tmp_path)
    assert res.returncode == 0
    assert b"  Submitting file-attach 3.msg to List Keeper at 2:2/1" in res.stdout
    _, to, subject, body = stored(tmp_path / "MAIL" / "3.msg")
    assert (to, subject) == ("List Keeper", str(rule_file))
    assert body.endswith(b"\r\n\r\nTAG MYECHO\r\nPASSword secret\r--- Brindle 3.31\r")

    cm = crashmail(tmp_path, "SCAN")
    flows = [p for p in (cm / "outb").glob("00020001.?lo")]
    assert flows, list((cm / "outb").iterdir())
    listed = [line.lstrip("^#~") for p in flows for line in p.read_text().split()]
    assert any(line.endswith("MYECHO.RUL") for line in listed), listed
    sent = [line for line in listed if line.endswith("MYECHO.RUL")][0]
    assert open(sent, "rb").read() == RULES


def test_rules_message_not_sent(tmp_path):
    setup_system(tmp_path)
    # TO a name and an address: the submission goes there, the rules do not.
    res = run(["SUBMIT", "MYECHO", "TO", "Joe", "2:2/9"], cwd=tmp_path)
    assert res.returncode == 0
    assert sorted(p.name for p in (tmp_path / "MAIL").iterdir()) == ["2.msg"]
    assert stored(tmp_path / "MAIL" / "2.msg")[1] == "Joe"


def test_attach_path_too_long_is_not_sent(short_dir):
    tmp_path = short_dir
    deep = "RULES\\" + "d" * 40 + "\\"
    rule_file = setup_system(tmp_path, rulepath=deep)
    assert len(str(rule_file)) > 71
    # MYECHO's submission is 2.msg; its rules are not sent and their number
    # is given back, so NORULES's submission that follows is 3.msg.
    res = run(["SUBMIT", "*"], cwd=tmp_path)
    assert res.returncode == 0
    line = ("Can't attach %s: path too long" % rule_file).encode()
    assert b"\n" + line in res.stdout
    assert line + b"\r\n" in (tmp_path / "BRINDLE.LOG").read_bytes()
    assert sorted(p.name for p in (tmp_path / "MAIL").iterdir()) == ["2.msg", "3.msg"]
    assert b"AREA NORULES" not in (tmp_path / "MAIL" / "3.msg").read_bytes()
    assert b"TAGname NORULES" in (tmp_path / "MAIL" / "3.msg").read_bytes()


def msgid_serials(data):
    """The MSGID serials of a packet or stored message, in order."""
    return [m.decode() for m in re.findall(rb"\x01MSGID: [^ \r]+ ([0-9a-f]{8})\r\n", data)]


def seconds_since_1970(date):
    """The clock reading of a faketime date, which is local time."""
    return int(datetime.datetime.strptime(date, "%Y-%m-%d %H:%M:%S").timestamp())


@needs_crashmail
def test_announcements_a_week_apart_at_the_same_time_both_reach_the_echo(short_dir):
    # A weekly job: the same weekday, month and time of day.
    setup_system(short_dir)
    serials = []
    for date in ("2026-12-04 03:00:00", "2026-12-11 03:00:00"):
        res = run(["UPDATE", "MYECHO", "/A"], cwd=short_dir, date=date)
        assert res.returncode == 0
        serials += msgid_serials((short_dir / "SECURE" / "00fa0064.PKT").read_bytes())
        cm = crashmail(short_dir, "TOSS", "NOSECURITY")
    assert area_messages(cm / "bad") == []
    assert [m[2] for m in area_messages(cm / "areas" / "ANNOUNCE")] == ["Update - MYECHO"] * 2
    # The serials are the clock's seconds since 1970.
    for serial, date in zip(serials, ("2026-12-04 03:00:00", "2026-12-11 03:00:00")):
        assert 0 <= int(serial, 16) - seconds_since_1970(date) < 5, (serial, date)


def test_serials_of_one_run_and_of_ten_runs_never_repeat_and_only_rise(tmp_path):
    # UPDATE of a group with /AS announces every echo of the group in the
    # packet and then submits it in a netmail: two messages an echo.
    date = "2026-12-04 03:00:00"
    for runs in (1, 10):
        path = tmp_path / ("runs%d" % runs)
        path.mkdir()
        setup_system(path)
        path.joinpath("BRINDLE.DAT").write_bytes(b"".join(
            echo_record("E%02d" % i, "Echo %d" % i, group="G%d" % (i % runs))
            for i in range(50)))
        # Every run starts with the clock at the same time, as after a clock
        # set back; it runs a hundred times faster to spare the pauses.
        for group in range(runs):
            res = run(["UPDATE", "@G%d" % group, "/AS"], cwd=path, date=date, speed=100)
            assert res.returncode == 0, res.stdout
        announced = msgid_serials((path / "SECURE" / "00fa0064.PKT").read_bytes())
        mails = sorted((path / "MAIL").glob("*.msg"), key=lambda p: int(p.stem))
        submitted = [s for p in mails for s in msgid_serials(p.read_bytes())]
        assert len(announced) == len(submitted) == 50, runs
        # An echo of group G0 comes first in each run; the database order
        # within a group is the order of the messages.
        order = sorted(range(50), key=lambda i: (i % runs, i))
        written = {}
        for k, i in enumerate(order):
            written[2 * k], written[2 * k + 1] = announced[k], submitted[k]
        serials = [written[k] for k in range(100)]
        assert all(a < b for a, b in zip(serials, serials[1:])), (runs, serials)
        assert int(serials[0], 16) - seconds_since_1970(date) < 5


@needs_crashmail
def test_point_moderator_announcement_reaches_the_boss(short_dir):
    setup_system(short_dir, me=node("Moder Ator", "", 2, 250, 101, 5))
    res = run(["UPDATE", "MYECHO", "/A"], cwd=short_dir)
    assert res.returncode == 0
    pkt = (short_dir / "SECURE" / "00fa0065.PKT").read_bytes()

    # The point's tosser, checking SEEN-BY, takes the announcement and sends
    # it on to its boss.
    point = crashmail(short_dir, "TOSS", "NOSECURITY", home="point", aka="2:250/101.5",
                      links=["2:250/101.0"], options=["CHECKSEENBY"])
    assert area_messages(point / "bad") == []
    assert [m[2] for m in area_messages(point / "areas" / "ANNOUNCE")] == ["Update - MYECHO"]
    sent = list((point / "outb").glob("*.pkt"))
    assert len(sent) == 1, list((point / "outb").iterdir())
    assert b"SEEN-BY: 250/101" in sent[0].read_bytes()  # added by the point's tosser

    # The boss's tosser takes it from the point into the echo.
    inbound = short_dir / "boss-in"
    inbound.mkdir()
    shutil.copy(sent[0], inbound)
    boss = crashmail(short_dir, "TOSS", "NOSECURITY", home="boss", aka="2:250/101.0",
                     inbound=inbound, links=["2:250/101.5"], options=["CHECKSEENBY"])
    assert area_messages(boss / "bad") == []
    [(sender, to, subject, body)] = area_messages(boss / "areas" / "ANNOUNCE")
    assert (sender, to, subject) == ("Echo Announcer", "All", "Update - MYECHO")
    assert b"\r * Origin: A 100% test system (2:250/101.5)\r" in body
    # What the point wrote: neither SEEN-BY nor PATH, after an ended origin line.
    assert pkt.endswith(b"\r * Origin: A 100% test system (2:250/101.5)\r\0\0\0")
    assert b"SEEN-BY" not in pkt and b"PATH" not in pkt


@needs_crashmail
def test_announcement_settings_made_in_the_editor_are_used(short_dir):
    setup_system(short_dir, ann_areatag="", originline="", announce_from="")
    t = Terminal(["CONFIG"], cwd=short_dir)
    wait_for_form(t)
    for row, label in ((21, "Announce echo:"), (22, "Announce from:"), (23, "Origin line:")):
        assert t.line(row).rstrip() == label
    t.send("up", "up", "up")
    assert t.cursor() == (21, 17)
    t.send("ANNOUNCE", "enter", "Echo Announcer", "enter", "A 100% test system", "enter")
    assert t.line(21).rstrip() == "Announce echo:  ANNOUNCE"
    assert t.line(22).rstrip() == "Announce from:  Echo Announcer"
    assert t.line(23).rstrip() == "Origin line:    A 100% test system"
    assert t.cursor() == (4, 17 + len("Moder Ator"))  # Enter in "Origin line" goes round
    t.send("esc")
    assert t.wait_exit() == 0
    data = (short_dir / "BRINDLE.CFG").read_bytes()
    assert field(data, ANN_AREATAG, 36) == "ANNOUNCE"
    assert field(data, ANNOUNCE_FROM, 35) == "Echo Announcer"
    assert field(data, ORIGINLINE, 65) == "A 100% test system"

    assert run(["UPDATE", "MYECHO", "/A"], cwd=short_dir).returncode == 0
    cm = crashmail(short_dir, "TOSS", "NOSECURITY")
    [(sender, to, subject, body)] = area_messages(cm / "areas" / "ANNOUNCE")
    assert (sender, subject) == ("Echo Announcer", "Update - MYECHO")
    assert b"\r * Origin: A 100% test system (2:250/100.0)\r" in body
    assert area_messages(cm / "areas" / "MYECHO") == []

    # With "Announce from" emptied, announcements come from the moderator.
    t = Terminal(["CONFIG"], cwd=short_dir)
    wait_for_form(t)
    t.send("up", "up", "\x19", "enter")
    assert t.line(22).rstrip() == "Announce from:"
    t.send("esc")
    assert t.wait_exit() == 0
    assert field((short_dir / "BRINDLE.CFG").read_bytes(), ANNOUNCE_FROM, 35) == ""
    assert run(["UPDATE", "MYECHO", "/A"], cwd=short_dir).returncode == 0
    cm = crashmail(short_dir, "TOSS", "NOSECURITY")
    assert [m[0] for m in area_messages(cm / "areas" / "ANNOUNCE")] == [
        "Echo Announcer", "Moder Ator"]
