"""Stored netmail through the real program: message numbers in the mail
directory, SUBMIT and its TO forms, the console and log lines, the scan that
a key press halts on a terminal, and Debian's crashmail exporting what we
wrote, as the mail processor on the same machine would."""
import os
import pathlib
import shutil
import struct
import subprocess
import tempfile

import pytest

from harness import Terminal, run
from records import config, echo as echo_record, node

CRASHMAIL = shutil.which("crashmail") or "/usr/bin/crashmail"


def echo(tag, title, mod, password="", rules="", status=0, desc=""):
    """One 2481-byte version-3 echo record."""
    return echo_record(tag, title, mods=[mod], status=status, created=(2024, 1, 1),
                       updated=(2025, 6, 17), rulefile=rules, password=password, desc=desc)


ME = node("Ann Sender", "", 2, 250, 1, 0, "fidonet")
KEEPER = node("Fern Keeper", "", 2, 250, 100)
GATEWAY = node("Gate Way", "", 2, 292, 854)


def make_config(path, gateway=GATEWAY, ruletype=1):
    """BRINDLE.CFG (4567 bytes) with our identity, the list keeper and the
    e-mail gateway; mail in MAIL\\, rules in RULES\\."""
    cfg = config(listkeeper=ME, ruletype=ruletype, mailpath="MAIL\\", database="BRINDLE.DAT",
                 logfile="BRINDLE.LOG", rulepath="RULES\\", otherlistkeeper=KEEPER,
                 submitfrom=ME, gateway=gateway)
    (path / "BRINDLE.CFG").write_bytes(cfg)


def make_setup(path, records, mail_files=(), **cfg):
    make_config(path, **cfg)
    (path / "BRINDLE.DAT").write_bytes(b"".join(records))
    (path / "MAIL").mkdir()
    for name in mail_files:
        (path / "MAIL" / name).write_bytes(b"x" * 190)


JO = node("Jo Bloggs", "", 2, 250, 7)


def mail_names(path):
    return sorted(os.listdir(path / "MAIL"))


def test_first_message_in_an_empty_mail_directory_is_2_msg(tmp_path):
    make_setup(tmp_path, [echo("MYECHO", "My echo", JO, password="secret")])
    res = run(["SUBMIT", "MYECHO"], cwd=tmp_path)
    assert res.returncode == 0
    assert mail_names(tmp_path) == ["2.msg"]
    line = b"Submitting message (2.msg) to Fern Keeper at 2:250/100 for area MYECHO."
    assert b"\n  Submitting echo information for the echo MYECHO" in res.stdout
    assert b"  " + line in res.stdout
    log = (tmp_path / "BRINDLE.LOG").read_bytes()
    assert b"  Submitting echo information for the echo MYECHO\r\n" in log
    assert b"  " + line + b"\r\n" in log
    msg = (tmp_path / "MAIL" / "2.msg").read_bytes()
    assert msg[190:].startswith(b"\x01INTL 2:250/100 2:250/1\r\n\x01MSGID: 2:250/1@fidonet ")
    assert msg.endswith(b"\r\nTAGname MYECHO\r\nTITLe   My echo\r\nMODerator Jo Bloggs, 2:250/7"
                        b"\r\nPASSword secret\r--- Brindle 3.31\r\0\0")


def test_numbers_follow_the_highest_plain_number(tmp_path):
    make_setup(tmp_path, [echo("MYECHO", "My echo", JO)],
               mail_files=["1.msg", "2.MSG", "10.msg", "README.MSG"])
    res = run(["SUBMIT", "MYECHO"], cwd=tmp_path)
    assert b"4 messages found in mail area MAIL\\\n" in res.stderr
    assert b"Submitting message (11.msg)" in res.stdout
    assert mail_names(tmp_path) == ["1.msg", "10.msg", "11.msg", "2.MSG", "README.MSG"]


@pytest.mark.parametrize("words, expected", [
    (["TO", "2:250/200"], b"to FERNHOLM at 2:250/200 for area MYECHO."),
    (["TO", "Keeper", "1:105/42"], b"to Keeper at 1:105/42 for area MYECHO."),
    (["TO", "Keeper"], None),
])
def test_submit_to(tmp_path, words, expected):
    make_setup(tmp_path, [echo("MYECHO", "My echo", JO)])
    res = run(["SUBMIT", "MYECHO"] + words, cwd=tmp_path)
    assert res.returncode == 0
    if expected is None:
        assert b"Submitting message" not in res.stdout
        assert mail_names(tmp_path) == []
    else:
        assert expected in res.stdout
        assert mail_names(tmp_path) == ["2.msg"]


def test_deleted_echo_and_a_pattern_without_match(tmp_path):
    make_setup(tmp_path, [echo("OLDECHO", "Gone", JO, status=2), echo("MYECHO", "My echo", JO)])
    res = run(["SUBMIT", "NOSUCH*"], cwd=tmp_path)
    assert res.stdout.endswith(b"\n  Submitting echo information for the echo NOSUCH*")
    assert mail_names(tmp_path) == []
    run(["SUBMIT", "oldecho"], cwd=tmp_path)
    assert (tmp_path / "MAIL" / "2.msg").read_bytes()[72:91] == b"MODerator DELetion\0"


def test_a_key_on_the_terminal_halts_the_scan(tmp_path):
    make_setup(tmp_path, [echo("A%d" % i, "Echo %d" % i, JO) for i in range(1, 6)])
    t = Terminal(["SUBMIT", "A*"], cwd=tmp_path)
    t.wait_for("Submitting message (2.msg) to Fern Keeper at 2:250/100 for area A1.")
    t.send("n")
    assert t.wait_exit() == 0
    # The question follows the last message line, as the scan left it.
    screen = "".join(t.lines())
    assert "for area A2.Continue (Y/n)? N" in screen or "for area A1.Continue (Y/n)? N" in screen
    written = mail_names(tmp_path)
    assert 1 <= len(written) < 5
    row = [r for r in t.lines() if "Submitting message (2.msg)" in r][0]
    assert row.startswith("  Submitting message (2.msg)")


def test_a_missing_mail_directory_is_reported_for_every_message(tmp_path):
    # The mail directory is gone (or its parent never existed): every
    # message of the scan says it was not created, the scan goes on, and
    # nothing claims a message went out.
    make_setup(tmp_path, [echo("MYECHO", "My echo", JO, rules="MYECHO.RUL"),
                          echo("OTHER", "Other echo", JO)], ruletype=2)
    (tmp_path / "RULES").mkdir()
    (tmp_path / "RULES" / "MYECHO.RUL").write_bytes(b"Be nice.\r\n")
    (tmp_path / "MAIL").rmdir()
    res = run(["SUBMIT", "*"], cwd=tmp_path, stdin=b"")
    assert res.returncode == 0
    reason = b": No such file or directory"
    lines = [b"Can't create MAIL\\%d.msg" % n + reason for n in (2, 3, 4)]
    assert (b"\n" + lines[0] + b"\nSending rules for echo MYECHO\n" + lines[1] +
            b"\n" + lines[2]) in res.stdout
    assert b"Submitting message" not in res.stdout
    log = (tmp_path / "BRINDLE.LOG").read_bytes()
    for line in lines:
        assert log.count(b"  " + line + b"\r\n") == 1
    assert not (tmp_path / "MAIL").exists()


# --- crashmail, the mail processor that picks our messages up --------------

@pytest.fixture
def short_tmp():
    path = pathlib.Path(tempfile.mkdtemp(prefix="bnm", dir="/tmp"))
    yield path
    shutil.rmtree(path, ignore_errors=True)


def parse_packet(data):
    """The messages of an FTS-0001 type 2 packet as dicts."""
    assert struct.unpack_from("<H", data, 18)[0] == 2
    pos, msgs = 58, []
    while True:
        (kind,) = struct.unpack_from("<H", data, pos)
        if kind == 0:
            return msgs
        onode, dnode, onet, dnet, attr, _cost = struct.unpack_from("<6H", data, pos + 2)
        pos += 14
        fields = []
        for _ in range(5):  # date, to, from, subject, text
            end = data.index(b"\0", pos)
            fields.append(data[pos:end])
            pos = end + 1
        msgs.append(dict(orig=(onet, onode), dest=(dnet, dnode), attr=attr, date=fields[0],
                         to=fields[1], frm=fields[2], subject=fields[3], text=fields[4]))


def crashmail_scan(path):
    """Lets crashmail scan our mail directory as its netmail area and export
    what it finds into a fresh outbound; returns (log, outbound dir)."""
    cm = path / "cm"
    for d in ("inb", "outb", "tmp", "pkt"):
        (cm / d).mkdir(parents=True, exist_ok=True)
    prefs = cm / "crashmail.prefs"
    prefs.write_text("\n".join([
        'SYSOP "Ann Sender"',
        'LOGFILE "%s/crashmail.log"' % cm,
        'LOGLEVEL 6',
        'DUPEFILE "%s/dupes" 200' % cm,
        'STATSFILE "%s/stats"' % cm,
        'DEFAULTZONE 2',
        'INBOUND "%s/inb"' % cm,
        'OUTBOUND "%s/outb"' % cm,
        'TEMPDIR "%s/tmp"' % cm,
        'CREATEPKTDIR "%s/tmp"' % cm,
        'PACKETDIR "%s/pkt"' % cm,
        'AKA 2:250/1',
        'DOMAIN "fidonet"',
        'NODE 2:250/100 "" ""',
        'NODE 2:292/854 "" ""',
        'FILEATTACH "*:*/*.*"',
        'ROUTE "*:*/*.*" "*:*/*.0" 2:250/1',
        'NETMAIL "NETMAIL" 2:250/1 MSG "%s/MAIL"' % path,
        ""]))
    res = subprocess.run([CRASHMAIL, "SETTINGS", str(prefs), "SCAN"], cwd=str(cm),
                         capture_output=True, timeout=60)
    assert res.returncode == 0, res.stdout + res.stderr
    return (cm / "crashmail.log").read_text(errors="replace"), cm / "outb"


@pytest.mark.skipif(not os.path.exists(CRASHMAIL), reason="crashmail is not installed")
def test_crashmail_exports_submission_rules_attach_and_notification(short_tmp):
    # The attach subject holds the absolute path of the rule file, so the
    # directory must be short enough for the 71-character subject.
    tmp_path = short_tmp
    make_setup(tmp_path, [echo("MYECHO", "My echo", JO, password="secret", rules="MYECHO.RUL",
                               desc="A place to talk about things"),
                          echo("MAILECHO", "Mail echo", node("Em Ail", "em@example.org"))])
    (tmp_path / "RULES").mkdir()
    rules = tmp_path / "RULES" / "MYECHO.RUL"
    rules.write_bytes(b"Be nice.\r\n")
    # A submission, the rule file sent as a file-attach, and a notification
    # of a moderator who has only an e-mail address (through the gateway).
    assert run(["SUBMIT", "MYECHO"], cwd=tmp_path).returncode == 0
    assert run(["UPDATE", "MAILECHO", "/N"], cwd=tmp_path).returncode == 0
    assert mail_names(tmp_path) == ["2.msg", "3.msg", "4.msg"]
    attach = (tmp_path / "MAIL" / "3.msg").read_bytes()
    assert attach[72:attach.index(b"\0", 72)] == str(rules.resolve()).encode()

    log, outb = crashmail_scan(tmp_path)
    assert 'Exporting message #2 from "Ann Sender" to "Fern Keeper" at 2:250/100' in log
    assert 'Exporting message #3 from "Ann Sender" to "Fern Keeper" at 2:250/100' in log
    assert 'Exporting message #4 from "Ann Sender" to "Gate Way" at 2:292/854' in log
    assert "3 messages exported" in log

    msgs = parse_packet((outb / "00fa0064.out").read_bytes())
    assert len(msgs) == 1
    m = msgs[0]
    assert (m["to"], m["frm"], m["subject"]) == (b"Fern Keeper", b"Ann Sender",
                                                 b"MODerator UPDate")
    assert (m["orig"], m["dest"]) == ((250, 1), (250, 100))
    body = m["text"]
    assert body.startswith(b"\x01INTL 2:250/100 2:250/1\r")
    assert b"\x01MSGID: 2:250/1@fidonet " in body
    assert (b"\r\nTAGname MYECHO\r\nTITLe   My echo\r\nMODerator Jo Bloggs, 2:250/7\r\n"
            b"DESC A place to talk about things") in body
    assert b"\r\nRULEfile MYECHO.RUL\r\nPASSword secret\r--- Brindle 3.31\r" in body

    # The file-attach: crashmail found the rule file by the path in the
    # subject and put it in the list keeper's outbound flow.
    assert "Netmail is fileattach" in log and "Routing file MYECHO.RUL to 2:250/100" in log
    flow = [f for f in os.listdir(outb) if f.startswith("00fa0064.") and f.endswith("lo")]
    assert len(flow) == 1
    listed = (outb / flow[0]).read_text().strip().lstrip("^#~")
    assert open(listed, "rb").read() == b"Be nice.\r\n"
    (attach_msg,) = parse_packet((outb / flow[0].replace("lo", "ut")).read_bytes())
    assert attach_msg["text"].endswith(b"\r\nTAG MYECHO\r\nPASSword secret\r--- Brindle 3.31\r" +
                                       attach_msg["text"][attach_msg["text"].rindex(b"\x01Via"):])

    (note,) = parse_packet((outb / "01240356.out").read_bytes())
    assert (note["to"], note["frm"], note["subject"]) == (b"Gate Way", b"Ann Sender",
                                                          b"Fernholm notification")
    assert note["dest"] == (292, 854)
    assert b"\x01PID: Brindle 3.31\r\n\nTo: em@example.org\r\n" in note["text"]
    assert b"Moderators:   Em Ail, em@example.org" in note["text"]

    # crashmail marked each of our messages as sent (attribute bit 0x0008).
    for name in ("2.msg", "3.msg", "4.msg"):
        attr = struct.unpack_from("<H", (tmp_path / "MAIL" / name).read_bytes(), 186)[0]
        assert attr & 0x0008, name
