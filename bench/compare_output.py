#!/usr/bin/env python3
"""Byte-for-byte comparison of what two builds of the program show and write.

Builds one database of varied records (descriptions of every length, words
longer than a line, characters above 127 and control characters, empty and
filled fields, every status and flag) and a second database to import, then
runs the same commands with both programs, each in a scratch directory of
its own, and compares standard output, the database, TALWORTH.HIS and the
log. The log's time stamps (the first 15 characters of a line) are left out
of the comparison, as the two runs may fall in different minutes.

    bench/compare_output.py OLD_BINARY NEW_BINARY [--records 10000]
                            [--dir /var/tmp/brindle-compare]
"""
import argparse
import os
import random
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "pty"))
from records import echo, node  # noqa: E402
from run_bench import make_directory  # noqa: E402

WORDS = ("echo the of and moderator rules net fido a an to is Zürich café naïve "
         "½ über ünd ÄÖÜ ß © ░▒▓ ──── ╔═╗ ").split(" ")


def desc_of(rnd, n):
    kind = n % 9
    if kind == 0:
        return ""
    if kind == 1:
        return "x" * rnd.randrange(1, 200)  # one word longer than a line
    if kind == 2:
        return " ".join("w" * rnd.randrange(1, 70) for _ in range(rnd.randrange(1, 20)))
    if kind == 3:
        return "tab\there\x1b[31m bell\x07 ctrl\x01 " * rnd.randrange(1, 10)
    words = [rnd.choice(WORDS) or "." for _ in range(rnd.randrange(1, 200))]
    text = " ".join(words)
    if kind == 4:
        text = text.replace(" ", "  ")
    if kind == 5:
        text = " " + text + " "
    return text


def encodable(s):
    return s.encode("cp437", "replace").decode("cp437")


def make_record(rnd, n, prefix):
    mods = []
    for i in range(rnd.randrange(0, 6)):
        name = "" if rnd.random() < 0.2 else "Mod %d.%d é" % (n, i)
        email = "" if rnd.random() < 0.4 else "mod%d@example.org" % i
        net = 0 if rnd.random() < 0.3 else rnd.randrange(1, 65535)
        mods.append(node(name, email, rnd.randrange(0, 7), net, rnd.randrange(0, 999),
                         rnd.randrange(0, 3), rnd.choice(["", "fidonet", "othernet"])))
    msgr = node(rnd.choice(["", "Max Messenger", "Él"]), rnd.choice(["", "m@x.org"]),
                rnd.randrange(0, 7), rnd.choice([0, 105]), 42, rnd.choice([0, 1]),
                rnd.choice(["", "fidonet"]))
    tag = "%s%05d%s" % (prefix, n, rnd.choice(["", ".X", "_LONGER_TAG_NAME_HERE"]))
    return echo(
        tag, encodable(rnd.choice(["", "Short title", "T" * 80, "Tïtle ░ %d" % n])),
        notes=rnd.choice(["", "Be nice", "N" * 80]), msgr=msgr, mods=mods,
        restflag=rnd.randrange(0, 64), status=rnd.choice([0, 1, 2, 3]),
        created=(2020, 1, 1), updated=rnd.choice([(2026, 11, 1), (99, 5, 7), (5, 13, 40), (0, 0, 0)]),
        nodes=rnd.choice([0, 12, -5]), traffic=rnd.choice([0, 40, -1]),
        origin=rnd.choice(["", "Fidonet", "O" * 40]), group=rnd.choice(["", "FIDO", "GRP12", "X"]),
        distribution=rnd.choice(["", "World", "D" * 80]), gates=rnd.choice(["", "none", "G" * 80]),
        rulefile=rnd.choice(["", "", "", "RULE%d.RUL" % (n % 100)]),
        language=rnd.choice(["", "English", "Deutsch ü"]), desc=encodable(desc_of(rnd, n)))


def write_database(path, count, prefix, seed):
    rnd = random.Random(seed)
    with open(path, "wb") as f:
        for n in range(count):
            f.write(make_record(rnd, n, prefix))


def prepare(directory, count):
    make_directory(directory)
    write_database(os.path.join(directory, "PRISTINE.DAT"), count, "AREA", 1)
    # Half of them new, half already there (every other tag of the database).
    write_database(os.path.join(directory, "THEIRS.DAT"), count // 2, "NEW", 2)
    with open(os.path.join(directory, "THEIRS.DAT"), "ab") as f, \
            open(os.path.join(directory, "PRISTINE.DAT"), "rb") as p:
        data = p.read()
        for n in range(0, count, 2):
            f.write(data[n * 2481:(n + 1) * 2481])


RUNS = [
    # (name, arguments, LANG)
    ("list", ["LIST"], "C.UTF-8"),
    ("list-c", ["LIST"], "C"),
    ("long", ["LIST", "LONG"], "C.UTF-8"),
    ("long-c", ["LIST", "LONG"], "C"),
    ("active", ["LIST", "ACTIVE", "LONG"], "C.UTF-8"),
    ("group", ["LIST", "@FIDO"], "C.UTF-8"),
    ("pattern", ["LIST", "AREA0*"], "C"),
    ("find", ["-fAREA09999"], "C.UTF-8"),
    ("find-first", ["-fAREA00000"], "C"),
    ("import-skip", ["IMPORT", "THEIRS.DAT", "/S"], "C.UTF-8"),
    ("import-update", ["IMPORT", "THEIRS.DAT", "/U"], "C"),
]


def run(binary, directory, args, lang):
    shutil.copyfile(os.path.join(directory, "PRISTINE.DAT"), os.path.join(directory, "BRINDLE.DAT"))
    for name in ("BRINDLE.LOG", "TALWORTH.HIS"):
        if os.path.exists(os.path.join(directory, name)):
            os.remove(os.path.join(directory, name))
    env = dict(os.environ, LANG=lang, LC_ALL=lang, TZ="UTC")
    with open(os.devnull, "rb") as empty:
        p = subprocess.run([binary] + args, cwd=directory, stdin=empty, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, env=env)
    files = {}
    for name in ("BRINDLE.DAT", "TALWORTH.HIS", "BRINDLE.LOG"):
        path = os.path.join(directory, name)
        data = open(path, "rb").read() if os.path.exists(path) else None
        if name == "BRINDLE.LOG" and data is not None:
            data = b"\n".join(line[15:] for line in data.split(b"\n"))
        files[name] = data
    return p.returncode, p.stdout, p.stderr, files


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("old")
    ap.add_argument("new")
    ap.add_argument("--records", type=int, default=10000)
    ap.add_argument("--dir", default="/var/tmp/brindle-compare")
    a = ap.parse_args()
    dirs = [os.path.join(a.dir, "old"), os.path.join(a.dir, "new")]
    for d in dirs:
        prepare(d, a.records)
    bad = 0
    for name, args, lang in RUNS:
        old = run(os.path.abspath(a.old), dirs[0], args, lang)
        new = run(os.path.abspath(a.new), dirs[1], args, lang)
        parts = [("exit code", old[0], new[0]), ("output", old[1], new[1]),
                 ("error output", old[2], new[2])]
        parts += [(f, old[3][f], new[3][f]) for f in old[3]]
        diffs = [what for what, x, y in parts if x != y]
        size = len(old[1])
        print("%-14s %-8s %9d bytes of output  %s" % (name, lang, size,
                                                    "differs: " + ", ".join(diffs) if diffs else "same"))
        bad += bool(diffs)
    shutil.rmtree(a.dir, ignore_errors=True)
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
