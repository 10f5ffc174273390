"""Builders and readers of the bytes Brindle keeps on disk, for the
whole-program tests: the 148-byte Node, the 2481-byte version-3 echo record,
the 4567-byte BRINDLE.CFG and the 86-byte history entry. Everything is packed
little-endian; text fields are fixed-width, at most width-1 characters, then
NUL bytes. Every builder starts from zero bytes and sets only what its
keywords name, so a test file states its own defaults in a thin wrapper.

This module only builds and reads bytes; harness.py runs the program."""
import datetime
import struct

NODE_SIZE = 148
ECHO_SIZE = REC = 2481
CFG_SIZE = 4567
ENTRY = 86

# Offsets in an echo record.
TAG, SHORTDESC, NOTES, MSGR, MOD0 = 1, 37, 109, 181, 329
RESTFLAG, STATUS, CREATION, UPDATE, NODES, TRAFFIC, TRAFFIC_PERIOD = (
    1069, 1070, 1072, 1076, 1080, 1084, 1088)
ORIGIN, GROUP, DISTRIBUTION, GATES = 1089, 1125, 1131, 1203
RULEFILE, KEY, PASSWORD, DELETION = 1275, 1289, 1298, 1334
LANGUAGE, WARNINGS, LONGDESC = 1338, 1364, 1370

# Offsets in BRINDLE.CFG.
LISTKEEPER, DEFBIT, REPLYBIT = 1, 149, 152
PURGE_PERIOD, UPDATE_PERIOD, RULETYPE, OTHERBIT = 156, 158, 160, 161
MAILPATH, RCVDPATH, SECURE, DATABASE, LOGFILE = 163, 229, 295, 361, 441
ANN_AREATAG, ORIGINLINE, FILESPATH, RULEPATH = 1081, 1119, 1184, 1250
OTHERLISTKEEPER, SUBMITFROM, ANNOUNCE_FROM, GATEWAY = 1316, 1464, 1612, 4353


def text(value, width):
    """A text field: at most width-1 characters, then NUL bytes."""
    raw = value.encode("cp437")[:width - 1]
    return raw + b"\0" * (width - len(raw))


def field(data, start, width, raw=False):
    """The text of a field up to its first NUL (its bytes with raw=True)."""
    value = data[start:start + width].split(b"\0")[0]
    return value if raw else value.decode("cp437")


def put(buf, offset, data, width=None):
    """Writes `data` into the bytearray `buf` at `offset`; with a `width`,
    `data` must fill exactly that field."""
    assert width is None or len(data) == width, (len(data), width)
    buf[offset:offset + len(data)] = data


def node(name="", email="", zone=0, net=0, nd=0, point=0, domain=""):
    data = (text(name, 36) + text(email, 80) + struct.pack("<4H", zone, net, nd, point)
            + text(domain, 24))
    assert len(data) == NODE_SIZE
    return data


def date(year=0, month=0, day=0):
    """A stored date: the year, then the day before the month."""
    return struct.pack("<hbb", year, day, month)


def stored_date(data, start):
    """The (year, month, day) of a stored date."""
    year, day, month = struct.unpack("<hbb", data[start:start + 4])
    return year, month, day


def today():
    d = datetime.date.today()
    return d.year, d.month, d.day


def echo(tag, title="", notes="", msgr=None, mods=(), restflag=0, status=0,
         created=(0, 0, 0), updated=(0, 0, 0), nodes=0, traffic=0, traffic_period=0,
         origin="", group="", distribution="", gates="", rulefile="", key="", password="",
         deleted=(0, 0, 0), language="", warnings=0, desc="", version=3):
    """One echo record; `mods` are up to five Node records (the rest stay
    empty), `msgr` a Node, the dates (year, month, day)."""
    r = bytearray(ECHO_SIZE)
    r[0] = version
    put(r, TAG, text(tag, 36))
    put(r, SHORTDESC, text(title, 72))
    put(r, NOTES, text(notes, 72))
    put(r, MSGR, msgr or node(), NODE_SIZE)
    assert len(mods) <= 5
    for i, mod in enumerate(mods):
        put(r, MOD0 + i * NODE_SIZE, mod, NODE_SIZE)
    r[RESTFLAG] = restflag
    put(r, STATUS, struct.pack("<b", status))
    put(r, CREATION, date(*created))
    put(r, UPDATE, date(*updated))
    put(r, NODES, struct.pack("<ii", nodes, traffic))
    r[TRAFFIC_PERIOD] = traffic_period
    put(r, ORIGIN, text(origin, 36))
    put(r, GROUP, text(group, 6))
    put(r, DISTRIBUTION, text(distribution, 72))
    put(r, GATES, text(gates, 72))
    put(r, RULEFILE, text(rulefile, 14))
    put(r, KEY, text(key, 9))
    put(r, PASSWORD, text(password, 36))
    put(r, DELETION, date(*deleted))
    put(r, LANGUAGE, text(language, 26))
    put(r, WARNINGS, struct.pack("<h", warnings))
    put(r, LONGDESC, text(desc, 1111))
    return bytes(r)


def config(version=3, listkeeper=None, defbit=0, replybit=0, purge_period=0,
           update_period=0, ruletype=0, otherbit=0, mailpath="", rcvdpath="", secure="",
           database="", logfile="", ann_areatag="", originline="", filespath="", rulepath="",
           otherlistkeeper=None, submitfrom=None, announce_from="", gateway=None,
           size=CFG_SIZE):
    """BRINDLE.CFG with the given settings (Nodes as node() bytes), cut to
    `size` bytes; every other byte is zero."""
    c = bytearray(CFG_SIZE)
    c[0] = version
    put(c, LISTKEEPER, listkeeper or node(), NODE_SIZE)
    c[DEFBIT] = defbit
    c[REPLYBIT] = replybit
    put(c, PURGE_PERIOD, struct.pack("<HH", purge_period, update_period))
    c[RULETYPE] = ruletype
    c[OTHERBIT] = otherbit
    put(c, MAILPATH, text(mailpath, 66))
    put(c, RCVDPATH, text(rcvdpath, 66))
    put(c, SECURE, text(secure, 66))
    put(c, DATABASE, text(database, 80))
    put(c, LOGFILE, text(logfile, 80))
    put(c, ANN_AREATAG, text(ann_areatag, 36))
    put(c, ORIGINLINE, text(originline, 65))
    put(c, FILESPATH, text(filespath, 66))
    put(c, RULEPATH, text(rulepath, 66))
    put(c, OTHERLISTKEEPER, otherlistkeeper or node(), NODE_SIZE)
    put(c, SUBMITFROM, submitfrom or node(), NODE_SIZE)
    put(c, ANNOUNCE_FROM, text(announce_from, 35))
    put(c, GATEWAY, gateway or node(), NODE_SIZE)
    return bytes(c[:size])


def records(path, name="BRINDLE.DAT"):
    """The whole records of a database file (a cut-off tail is left out)."""
    data = (path / name).read_bytes()
    return [data[i:i + ECHO_SIZE] for i in range(0, len(data) - ECHO_SIZE + 1, ECHO_SIZE)]


def history_entry(year, month, day, tag, action, name):
    return date(year, month, day) + text(tag, 36) + text(action, 10) + text(name, 36)


def history(path, name="TALWORTH.HIS"):
    """The entries of a history file: ((year, month, day), tag, action, name)."""
    data = (path / name).read_bytes()
    return [(stored_date(e, 0), field(e, 4, 36), field(e, 40, 10), field(e, 50, 36))
            for e in (data[i:i + ENTRY] for i in range(0, len(data) - ENTRY + 1, ENTRY))]
