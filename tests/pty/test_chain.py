"""The whole way from the moderator to the list keeper, with the mail
processors a FidoNet node runs: Brindle at the moderator's node 2:250/1
writes a submission with its rule file attached, a submission with its rules
pasted, an announcement and a rules posting; that node's crashmail exports
the netmail and tosses the echomail packet, its binkd calls the list keeper's
node 2:250/100 over binkp on the loopback, and there crashmail tosses what
binkd received. The keeper's netmail, the attached file and the two echo
areas must hold what Brindle wrote, byte for byte, with only the lines the
mail processors add on the way (Via, PATH, SEEN-BY).

Both nodes live in one short directory under /tmp (crashmail cuts area paths
at 79 characters, the attach subject holds 71); the binkd ports are picked
free at the start, and every binkd is ended when the test ends."""
import os
import pathlib
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import time

import pytest

from harness import run
from records import config, echo as echo_record, node

CRASHMAIL = shutil.which("crashmail") or "/usr/bin/crashmail"
BINKD = shutil.which("binkd") or "/usr/sbin/binkd"
pytestmark = pytest.mark.skipif(
    not (os.path.exists(CRASHMAIL) and os.path.exists(BINKD)),
    reason="crashmail and binkd are not installed")

MODERATOR = node("Ann Sender", "", 2, 250, 1, 0, "fidonet")
KEEPER = node("Fern Keeper", "", 2, 250, 100)
MOD_AKA, KEEPER_AKA = "2:250/1", "2:250/100"
SESSION_PASSWORD = "chainpw"
ATTACHED_RULES = b"Be nice.\r\n---\r\nThat is all.\r\n"
PASTED_RULES = b"Rule one.\r\nRule two.\r\n"
ORIGIN = "The moderator's node"


def wait_until(predicate, what, limit=30):
    """Polls `predicate` until it holds; fails naming `what` after `limit` s."""
    end = time.time() + limit
    while time.time() < end:
        if predicate():
            return
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


def free_port():
    """A TCP port on the loopback that nothing listens on just now."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def stored(path):
    """A stored message: from, to, subject, (orig zone, net, node), (dest
    zone, net, node), attribute and the text without its closing NULs."""
    data = path.read_bytes()
    field = lambda a, b: data[a:b].split(b"\0")[0]
    dnode, onode, _cost, onet, dnet, dzone, ozone = struct.unpack_from("<7H", data, 166)
    attr = struct.unpack_from("<H", data, 186)[0]
    return dict(frm=field(0, 36), to=field(36, 72), subject=field(72, 144),
                orig=(ozone, onet, onode), dest=(dzone, dnet, dnode), attr=attr,
                text=data[190:].rstrip(b"\0"))


def packet_texts(data):
    """The (subject, text) of every message of an FTS-0001 type 2 packet."""
    assert struct.unpack_from("<H", data, 18)[0] == 2
    pos, msgs = 58, []
    while struct.unpack_from("<H", data, pos)[0] == 2:
        pos += 14
        fields = []
        for _ in range(5):  # date, to, from, subject, text
            end = data.index(b"\0", pos)
            fields.append(data[pos:end])
            pos = end + 1
        msgs.append((fields[3], fields[4]))
    return msgs


def msgid(text):
    return text.split(b"\x01MSGID: ", 1)[1].split(b"\r", 1)[0]


class Node:
    """One FidoNet node in its own directory: crashmail in cm/, binkd in bk/
    (secure inbound bk/in, crashmail's INBOUND), with the peer as its only
    link: the set-up the README gives."""

    def __init__(self, root, aka, sysop, peer, netmail):
        self.root, self.aka, self.peer = root, aka, peer
        self.cm, self.bk = root / "cm", root / "bk"
        for d in ("outb", "tmp", "bad", "areas/ANNOUNCE", "areas/MYECHO"):
            (self.cm / d).mkdir(parents=True, exist_ok=True)
        for d in ("in", "unsecure", "tmp"):
            (self.bk / d).mkdir(parents=True, exist_ok=True)
        self.prefs = self.cm / "crashmail.prefs"
        lines = [
            'SYSOP "%s"' % sysop,
            'LOGFILE "%s/crashmail.log"' % self.cm,
            'LOGLEVEL 6',
            'DUPEFILE "%s/dupes" 200' % self.cm,
            'DUPEMODE BAD',
            'STATSFILE "%s/stats"' % self.cm,
            'DEFAULTZONE 2',
            'INBOUND "%s/in"' % self.bk,
            'OUTBOUND "%s/outb"' % self.cm,
            'TEMPDIR "%s/tmp"' % self.cm,
            'CREATEPKTDIR "%s/tmp"' % self.cm,
            'PACKETDIR "%s/outb"' % self.cm,
            'AKA %s' % aka,
            'DOMAIN "fidonet"',
            'NODE %s "" ""' % peer,
            'FILEATTACH "*:*/*.*"',
            'ROUTE "*:*/*.*" "%s" %s' % (peer, aka),
            'NETMAIL "NETMAIL" %s MSG "%s"' % (aka, netmail),
            'AREA "BAD" %s MSG "%s/bad"' % (aka, self.cm),
        ]
        for area in ("ANNOUNCE", "MYECHO"):
            lines += ['AREA "%s" %s MSG "%s/areas/%s"' % (area, aka, self.cm, area),
                      'EXPORT %s' % peer]
        self.prefs.write_text("\n".join(lines) + "\n")
        self.server = None

    def crashmail(self, *command):
        res = subprocess.run([CRASHMAIL, "SETTINGS", str(self.prefs)] + list(command),
                             cwd=self.cm, capture_output=True, timeout=60)
        assert res.returncode == 0, res.stdout + res.stderr
        return (self.cm / "crashmail.log").read_text(errors="replace")

    def binkd_config(self, port, peer_port):
        cfg = self.bk / "binkd.cfg"
        cfg.write_text("\n".join([
            'domain fidonet %s/outb 2' % self.cm,
            'address %s@fidonet' % self.aka,
            'sysname "%s"' % self.aka,
            'sysop "Sysop"',
            'location "Loopback"',
            'nodeinfo TCP,BINKP',
            'listen 127.0.0.1:%d' % port,
            'call-delay 1',
            'rescan-delay 1',
            'timeout 30',
            'inbound %s/in' % self.bk,
            'inbound-nonsecure %s/unsecure' % self.bk,
            'temp-inbound %s/tmp' % self.bk,
            'log %s/binkd.log' % self.bk,
            'loglevel 4',
            'conlog 0',
            'pid-file %s/binkd.pid' % self.bk,
            'node %s@fidonet 127.0.0.1:%d %s' % (self.peer, peer_port, SESSION_PASSWORD),
        ]) + "\n")
        return cfg

    def log(self):
        path = self.bk / "binkd.log"
        return path.read_text(errors="replace") if path.exists() else ""

    def serve(self, peer_port):
        """Starts binkd as the answering server on a free port and waits until
        it listens; returns the port. A port taken by someone else between
        its choice and binkd's start ends binkd at once: then another one is
        tried."""
        for _attempt in range(5):
            port = free_port()
            cfg = self.binkd_config(port, peer_port)
            log_start = len(self.log())
            self.server = subprocess.Popen([BINKD, "-s", str(cfg)], cwd=self.bk,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
            end = time.time() + 30
            while time.time() < end and self.server.poll() is None:
                if "listen on 127.0.0.1:%d" % port in self.log()[log_start:]:
                    return port
                time.sleep(0.05)
            self.stop()
        raise AssertionError("binkd did not start listening:\n" + self.log())

    def stop(self):
        if self.server and self.server.poll() is None:
            self.server.send_signal(signal.SIGTERM)
            try:
                self.server.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait(timeout=10)


@pytest.fixture
def nodes():
    root = pathlib.Path(tempfile.mkdtemp(prefix="bch", dir="/tmp"))
    made = []

    def make(name, *args):
        made.append(Node(root / name, *args))
        return made[-1]
    yield root, make
    for n in made:
        n.stop()
    shutil.rmtree(root, ignore_errors=True)


def moderator_files(brindle, ruletype):
    """BRINDLE.CFG of the moderator's node: mail path and secure inbound are
    the directories its crashmail scans and tosses."""
    (brindle / "BRINDLE.CFG").write_bytes(config(
        listkeeper=MODERATOR, ruletype=ruletype, mailpath="MAIL\\", secure="SECURE\\",
        database="BRINDLE.DAT", logfile="BRINDLE.LOG", ann_areatag="ANNOUNCE",
        originline=ORIGIN, rulepath="RULES\\", otherlistkeeper=KEEPER, submitfrom=MODERATOR,
        announce_from="Echo Announcer"))


def echo(tag, title, rules):
    return echo_record(tag, title, mods=[node("Jo Bloggs", "", 2, 250, 7)],
                       created=(2024, 1, 1), updated=(2025, 6, 17), nodes=10,
                       origin="FidoNet", rulefile=rules, password="secret",
                       desc="A place to talk about things")


def test_moderator_to_list_keeper_over_binkp(nodes):
    root, make = nodes
    brindle = root / "brindle"
    for d in ("MAIL", "SECURE", "RULES"):
        (brindle / d).mkdir(parents=True)
    (brindle / "BRINDLE.DAT").write_bytes(echo("MYECHO", "My echo", "MYECHO.RUL") +
                                          echo("PASTED", "Pasted echo", "PASTED.RUL"))
    (brindle / "RULES" / "MYECHO.RUL").write_bytes(ATTACHED_RULES)
    (brindle / "RULES" / "PASTED.RUL").write_bytes(PASTED_RULES)

    # Brindle's part: the rules of MYECHO go as a file-attach, those of
    # PASTED inside the message; then an announcement and a rules posting.
    moderator_files(brindle, ruletype=1)
    assert run(["SUBMIT", "MYECHO"], cwd=brindle).returncode == 0
    moderator_files(brindle, ruletype=2)
    assert run(["SUBMIT", "PASTED"], cwd=brindle).returncode == 0
    assert run(["UPDATE", "MYECHO", "/A"], cwd=brindle).returncode == 0
    assert run(["POST", "RULES", "MYECHO"], cwd=brindle).returncode == 0
    written = {p.name: stored(p) for p in (brindle / "MAIL").glob("*.msg")}
    assert sorted(written) == ["2.msg", "3.msg", "4.msg", "5.msg"]
    [packet] = list((brindle / "SECURE").iterdir())
    posted = dict(packet_texts(packet.read_bytes()))
    assert sorted(posted) == [b"MYECHO rules", b"Update - MYECHO"]

    mod = make("moderator", MOD_AKA, "Ann Sender", KEEPER_AKA, brindle / "MAIL")
    keeper_root = root / "keeper"
    keeper = make("keeper", KEEPER_AKA, "Fern Keeper", MOD_AKA, keeper_root / "netmail")
    (keeper_root / "netmail").mkdir()

    # The moderator's tosser: the secure inbound without security checks
    # (the packet comes from our own address, without a password), then the
    # netmail of the mail path.
    log = mod.crashmail("TOSSDIR", str(brindle / "SECURE"), "NOSECURITY")
    assert "Area ANNOUNCE -- 1 messages" in log and "Area MYECHO -- 1 messages" in log
    log = mod.crashmail("SCAN")
    assert "4 messages exported" in log

    # binkd: the keeper answers, the moderator calls once and ends.
    mod_port = free_port()  # the moderator's binkd only calls out
    keeper_port = keeper.serve(mod_port)
    call = subprocess.run([BINKD, "-p", "-P", KEEPER_AKA, str(mod.binkd_config(mod_port,
                                                                               keeper_port))],
                          cwd=mod.bk, capture_output=True, timeout=120)
    assert call.returncode == 0, mod.log()
    wait_until(lambda: "done (from %s@fidonet, OK" % MOD_AKA in keeper.log(),
               "the keeper's binkd to finish the session")
    keeper.stop()
    assert "pwd protected session" in keeper.log()
    assert not list((keeper.bk / "unsecure").iterdir())

    # The attached rule file arrived as it was.
    assert (keeper.bk / "in" / "MYECHO.RUL").read_bytes() == ATTACHED_RULES

    log = keeper.crashmail("TOSS")
    assert "Area NETMAIL -- 4 messages" in log, log
    assert not [p for p in (keeper.bk / "in").iterdir() if p.suffix.lower() == ".pkt"]
    assert not list((keeper.cm / "bad").glob("*.msg"))

    # The netmail: same sender, addressee, addresses and subject (an
    # attach's subject keeps only the file name), the same text followed by
    # the Via line of each tosser on the way.
    arrived = {msgid(m["text"]): m for m in map(stored, (keeper_root / "netmail").glob("*.msg"))}
    assert len(arrived) == 4
    for name, sent in written.items():
        got = arrived[msgid(sent["text"])]
        assert (got["frm"], got["to"]) == (b"Ann Sender", b"Fern Keeper"), name
        assert (got["orig"], got["dest"]) == ((2, 250, 1), (2, 250, 100)), name
        assert sent["text"].startswith(b"\x01INTL 2:250/100 2:250/1\r\n"), name
        assert got["text"].startswith(sent["text"]), name
        via = got["text"][len(sent["text"]):]
        assert via and all(line.startswith(b"\x01Via ") for line in via.split(b"\r")[:-1]), via
        if name == "3.msg":
            assert sent["subject"] == str(brindle / "RULES" / "MYECHO.RUL").encode()
            assert got["subject"] == b"MYECHO.RUL"
            assert got["attr"] & 0x0010, "file-attach bit"
        else:
            assert got["subject"] == sent["subject"], name
    subjects = sorted(m["subject"] for m in arrived.values())
    assert subjects == [b"MOD RUL", b"MODerator UPDate", b"MODerator UPDate", b"MYECHO.RUL"]
    pasted = written["5.msg"]["text"]
    assert (b"\r\nRULEText Rules for area PASTED \r\n" + PASTED_RULES + b"\r--- Brindle 3.31\r"
            in pasted)

    # The echomail: the announcement and the rules posting stand in the
    # keeper's areas as Brindle wrote them, up to the origin line; after it
    # only the tossers' SEEN-BY and PATH lines, the PATH now through the
    # keeper's node.
    for area, subject in (("ANNOUNCE", b"Update - MYECHO"), ("MYECHO", b"MYECHO rules")):
        [got] = [stored(p) for p in (keeper.cm / "areas" / area).glob("*.msg")]
        assert got["subject"] == subject
        text = posted[subject]
        area_line = b"AREA:" + area.encode() + b"\r"
        assert text.startswith(area_line)
        body = text[len(area_line):text.index(b"\rSEEN-BY: ") + 1]
        assert body.endswith(b"\r--- Brindle 3.31\r * Origin: " + ORIGIN.encode() +
                             b" (2:250/1.0)\r")
        assert got["text"].startswith(body), area
        tail = got["text"][len(body):].split(b"\r")[:-1]
        assert all(line.startswith((b"SEEN-BY: ", b"\x01PATH: ")) for line in tail), tail
        assert tail[-1] == b"\x01PATH: 250/1 100"
    announce = posted[b"Update - MYECHO"]
    assert b"Fernholm Announcement ...\r\n\r\nMYECHO" in announce
    assert (b"\r\nRules for area MYECHO ...\r\n" + ATTACHED_RULES + b"\r--- Brindle 3.31\r"
            in posted[b"MYECHO rules"])
