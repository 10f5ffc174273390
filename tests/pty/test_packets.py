"""Echomail packets and rules through the real program, read back by a real
tosser: crashmail tosses our announcement and rules packet into its areas
and exports a file-attach rules netmail with the rule file in its outbound
flow. Also POST with other words, unknown areas and a missing rule file, and
the rules message that is not sent (TO a name, attach path too long)."""
import shutil
import struct
import subprocess
import tempfile
from pathlib import Path

import pytest

from harness import run
from records import config, echo as echo_record, node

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


def setup_system(path, ruletype=1, rulepath="RULES\\"):
    """A configured system 2:250/100 with MYECHO (rules MYECHO.RUL) and NORULES."""
    me = node("Moder Ator", "", 2, 250, 100)
    cfg = config(listkeeper=me, ruletype=ruletype, mailpath="MAIL\\", secure="SECURE\\",
                 database="BRINDLE.DAT", logfile="BRINDLE.LOG", ann_areatag="ANNOUNCE",
                 originline="A 100% test system", rulepath=rulepath,
                 otherlistkeeper=node("List Keeper", "", 2, 2, 1), submitfrom=me,
                 announce_from="Echo Announcer")
    path.joinpath("BRINDLE.CFG").write_bytes(cfg)
    path.joinpath("BRINDLE.DAT").write_bytes(
        echo("MYECHO", "My own echo", "MYECHO.RUL", "secret") + echo("NORULES", "No rules here"))
    for d in ("MAIL", "SECURE"):
        path.joinpath(d).mkdir()
    rules_dir = path.joinpath(*rulepath.rstrip("\\").split("\\"))
    rules_dir.mkdir(parents=True)
    rules_dir.joinpath("MYECHO.RUL").write_bytes(RULES)
    return rules_dir.joinpath("MYECHO.RUL")


def crashmail(path, *command):
    """Runs crashmail for our system on the SECURE inbound and MAIL netmail."""
    cm = path / "cm"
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
        'INBOUND "%s/SECURE"' % path,
        'OUTBOUND "%s/outb"' % cm,
        'TEMPDIR "%s/tmp"' % cm,
        'CREATEPKTDIR "%s/tmp"' % cm,
        'PACKETDIR "%s/outb"' % cm,
        'STATSFILE "%s/stats"' % cm,
        'AKA 2:250/100.0',
        'DOMAIN "FidoNet"',
        'NODE 2:2/1.0 "" ""',
        'ROUTE "2:2/1.0" "2:2/1.0" 2:250/100.0',
        'NETMAIL "NETMAIL" 2:250/100.0 MSG "%s/MAIL"' % path,
        'AREA "BAD" 2:250/100.0 MSG "%s/bad"' % cm,
        'AREA "MYECHO" 2:250/100.0 MSG "%s/areas/MYECHO"' % cm,
        'AREA "ANNOUNCE" 2:250/100.0 MSG "%s/areas/ANNOUNCE"' % cm,
    ]) + "\n")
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
