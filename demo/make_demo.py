#!/usr/bin/env python3
"""Writes the demo directory: BRINDLE.CFG, BRINDLE.DAT with six sample echoes,
and the rule files of two of them. The records are packed little-endian with
fixed-width, NUL-filled text fields, byte for byte as brindle reads them.

    demo/make_demo.py [directory]     (default: the directory of this script)

The other modules of the tests may import the encoders (node, date, echo,
config) to build their own files.
"""
import os
import struct
import sys

ECHO_SIZE = 2481
NODE_SIZE = 148
CONFIG_SIZE = 4567


def text(value, width):
    """A text field: at most width-1 characters, then NUL bytes."""
    raw = value.encode("cp437")[:width - 1]
    return raw + b"\0" * (width - len(raw))


def node(name="", email="", zone=0, net=0, nd=0, point=0, domain=""):
    data = text(name, 36) + text(email, 80) + struct.pack("<4H", zone, net, nd, point) + \
        text(domain, 24)
    assert len(data) == NODE_SIZE
    return data


def date(year=0, month=0, day=0):
    return struct.pack("<hbb", year, day, month)


def echo(tag, title="", notes="", msgr=None, mods=(), restflag=0, status=0, created=(0, 0, 0),
         updated=(0, 0, 0), nodes=0, traffic=0, origin="", group="", distribution="",
         gates="", rulefile="", key="", password="", deleted=(0, 0, 0), language="",
         warnings=0, desc="", version=3):
    mods = list(mods) + [node()] * (5 - len(mods))
    data = struct.pack("<b", version) + text(tag, 36) + text(title, 72) + text(notes, 72)
    data += msgr or node()
    data += b"".join(mods)
    assert len(data) == 1069
    data += struct.pack("<Bbb", restflag, status, 0)
    data += date(*created) + date(*updated)
    data += struct.pack("<iib", nodes, traffic, 0)
    assert len(data) == 1089
    data += text(origin, 36) + text(group, 6) + text(distribution, 72) + text(gates, 72)
    data += text(rulefile, 14) + text(key, 9) + text(password, 36)
    data += date(*deleted)
    assert len(data) == 1338
    data += text(language, 26) + struct.pack("<h", warnings) + b"\0" * 4
    data += text(desc, 1111)
    assert len(data) == ECHO_SIZE
    return data


def config(moderator, listkeeper, database="BRINDLE.DAT", logfile="BRINDLE.LOG",
           mailpath="MAIL\\", rcvdpath="", secure="", rulepath="RULES\\", defbit=0,
           replybit=0, purge_period=0, update_period=0, ruletype=0, otherbit=0,
           ann_areatag="", originline="", filespath="", announce_from="", gateway=None):
    data = struct.pack("<B", 3) + moderator
    data += struct.pack("<5B3Hbbb", defbit, 0, 0, replybit, 0, 0, purge_period, update_period,
                        ruletype, otherbit, 0)
    assert len(data) == 163
    data += text(mailpath, 66) + text(rcvdpath, 66) + text(secure, 66)
    data += text(database, 80) + text(logfile, 80) + b"\0" * 80 * 7
    assert len(data) == 1081
    data += text(ann_areatag, 36) + struct.pack("<H", 0) + text(originline, 65)
    data += text(filespath, 66) + text(rulepath, 66)
    assert len(data) == 1316
    data += listkeeper + moderator  # SubmitFrom is kept equal to the moderator
    data += text(announce_from, 35) + b"\0" * 35 * 4 + b"\0" * 80 + b"\0" * 3
    assert len(data) == 1870
    data += b"\0" * ECHO_SIZE + struct.pack("<H", 0) + (gateway or node())
    assert len(data) == 4501
    data += b"\0" * 66
    assert len(data) == CONFIG_SIZE
    return data


# ---------------------------------------------------------------- the demo

MODERATOR = node("Wendy Marlowe", "wendy@marlowe.example", 2, 250, 117)


def demo_config():
    return config(
        MODERATOR, node("FERNHOLM", "", 2, 2, 10),
        secure="INBOUND\\", defbit=0x01, replybit=0x01 | 0x04, purge_period=365,
        update_period=180, ruletype=1, ann_areatag="ECHO_NEWS",
        originline="Marlowe Point, home of the demo echoes", announce_from="Wendy Marlowe",
        gateway=node("UUCP", "", 2, 250, 1))


def demo_echoes():
    wendy = MODERATOR
    tom = node("Tom Achterberg", "tom@achterberg.example", 2, 280, 33)
    rosa = node("Rosa Quintero", "", 1, 343, 9, 2)
    ilse = node("Ilse Brand", "ilse@brand.example", 2, 2452, 250)
    return [
        echo("HEDGEHOG_CARE", "Keeping and caring for hedgehogs", "No commercial adverts",
             msgr=wendy, mods=[wendy, tom], created=(1997, 4, 12), updated=(2026, 9, 1),
             nodes=42, traffic=130, origin="FidoNet", group="PETS",
             distribution="Zone 2 backbone", rulefile="HEDGEHOG.RUL", password="bramble",
             language="English",
             desc="Everything about hedgehogs in garden and home: feeding, winter "
                  "nests, rescue centres and the care of sick or orphaned young. "
                  "Vets and carers welcome."),
        echo("TIDEPOOL", "Rock pools, tides and seashore life", msgr=wendy,
             mods=[ilse], restflag=0x08, created=(2001, 6, 30), updated=(2026, 5, 14),
             nodes=17, traffic=25, origin="FidoNet", group="NATUR",
             distribution="Zone 2", gates="Gated to a mailing list", language="English, Dutch",
             desc="Announcements of low-tide walks and a monthly list of what was "
                  "found in the rock pools. Read only: send sightings to the moderator."),
        echo("BRASS_BAND", "Brass band music, players and contests", msgr=tom,
             mods=[tom], status=1, created=(1999, 11, 3), updated=(2025, 12, 20),
             nodes=8, traffic=40, origin="FidoNet", group="MUSIC", distribution="Zone 2",
             language="English",
             desc="Bands, players, instruments, arrangements and contest results."),
        echo("OLD_RADIOS", "Valve radio restoration", "Sysops only; real names please",
             msgr=wendy, mods=[rosa, wendy], restflag=0x02 | 0x10, created=(1996, 2, 8),
             updated=(2026, 10, 30), nodes=61, traffic=210, origin="FidoNet", group="TECH",
             distribution="World wide", rulefile="OLDRADIO.RUL", password="superhet",
             language="English",
             desc="Restoring valve radios and early televisions: circuits, safety, "
                  "spare parts, cabinets and the history of the makers."),
        echo("KNOT_TYING", "Knots, splices and rope work", msgr=ilse, mods=[ilse],
             status=2, created=(1998, 8, 19), updated=(2003, 1, 5), deleted=(2004, 3, 2),
             nodes=3, origin="FidoNet", group="CRAFT", distribution="Zone 2",
             language="German",
             desc="Decorative and practical knots. Closed for lack of traffic."),
        echo("WEATHER_WATCH", "Amateur weather observation", "Members of a weather club",
             msgr=rosa, mods=[rosa], restflag=0x01, created=(2003, 3, 21),
             updated=(1999, 7, 1), nodes=12, traffic=55, origin="FidoNet", group="NATUR",
             distribution="Zone 1", language="Spanish, English",
             desc="Daily readings from home weather stations, instruments, and the "
                  "odd storm story."),
    ]


RULES = {
    "HEDGEHOG.RUL": "Rules of the HEDGEHOG_CARE echo\n\n"
                    "1. Stay on topic: hedgehogs and their care.\n"
                    "2. No commercial adverts.\n"
                    "3. Ask a vet before giving medicine.\n",
    "OLDRADIO.RUL": "Rules of the OLD_RADIOS echo\n\n"
                    "Sysops only. Sign with your real name.\n"
                    "Mains voltages kill: safety questions first.\n",
}


def write_demo(directory):
    for sub in ("MAIL", "RULES", "INBOUND"):
        os.makedirs(os.path.join(directory, sub), exist_ok=True)
    with open(os.path.join(directory, "BRINDLE.CFG"), "wb") as f:
        f.write(demo_config())
    with open(os.path.join(directory, "BRINDLE.DAT"), "wb") as f:
        f.write(b"".join(demo_echoes()))
    for name, body in RULES.items():
        with open(os.path.join(directory, "RULES", name), "wb") as f:
            f.write(body.replace("\n", "\r\n").encode("cp437"))


if __name__ == "__main__":
    write_demo(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__)))
