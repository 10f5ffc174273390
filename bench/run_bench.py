#!/usr/bin/env python3
"""Whole-database commands of the real program against the speed of the disk.

Builds a database of N records (about 1 KB of long description each) and an
echo list of 10,000 entries in a scratch directory, then runs every command
of the table below against its floor, the plain file operation that moves
the same bytes, in the same run: the best of three runs each, the files put
back (and synced to the disk) between runs outside the timed part. A command
that syncs the disk has as its floor the copy followed by one sync of the
copy. Prints the ratio of each command to its floor and the peak memory per
record (the child's maximum resident set, less that of the same command on
an empty database, divided by the records), then paired runs at N and 10 x N
records for SORT, COPY and IMPORT to show how they grow.

    bench/run_bench.py [--brindle build/brindle] [--records 100000]
                       [--dir /var/tmp/brindle-bench] [--no-pairs]
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "pty"))
from records import REC, config, echo, node  # noqa: E402

RUNS = 3
ROSTA_ENTRIES = 10000

# The goals: command / floor ratio, and bytes of memory per record.
GOALS = {"start-up + -f": 1.3, "LIST": 2.5, "LIST LONG": 6.0, "SORT": 2.0, "PACK": 2.0,
         "COPY ALL": 3.0, "IMPORT": 3.0, "ROSTA": 3.0}
MEMORY_GOAL = 64


def record_maker(prefix):
    """Records of one database: the same record with the tag (and a word of
    the description) changed, about 1 KB of long description each."""
    desc = ("A long description of the echo that runs on for a while, as the real ones"
            " do, with its purpose, its rules and who may write there. ") * 8
    mods = [node("Mo Derator", "mo@example.org", 2, 250, 7, 0, "fidonet")]
    template = bytearray(echo("X", "Short title of the echo", mods=mods,
                              msgr=node("Max Messenger", "", 1, 105, 42),
                              updated=(2026, 11, 1), created=(2020, 1, 1), group="FIDO",
                              origin="Fidonet", distribution="World", desc=desc[:1100],
                              language="English", nodes=12, traffic=40))

    def make(n):
        tag = ("%s%07d" % (prefix, n)).encode()
        template[1:37] = tag + b"\0" * (36 - len(tag))
        return bytes(template)
    return make


def write_database(path, count, prefix, deleted_every=0):
    make = record_maker(prefix)
    with open(path, "wb") as f:
        chunk = []
        for n in range(count):
            r = make(n)
            if deleted_every and n % deleted_every == 0:
                r = r[:1070] + struct.pack("<b", 2) + r[1071:]
            chunk.append(r)
            if len(chunk) == 4096:
                f.write(b"".join(chunk))
                chunk = []
        f.write(b"".join(chunk))


def write_echo_list(path, count):
    parts = ["Preface\nCopyright 2026\nTAG      KEY\n-------  ---\n===\n\n"]
    for n in range(count):
        parts.append(
            "ROSTA%05d KEY\nTitle of echo %d\nA description line.\n"
            "Origin: Fidonet                            Group: Z2\n"
            "Distribution: World\nGateways: none\nLanguage: English\n"
            "# Nodes: 12 Volume: 40/week Rule File: \n"
            "Flags: <Read Only>\nNotes: Be nice\n"
            "Moderators: Jo Mod, 2:250/1, jo@mod.org\n"
            "Last changed: 05-Jan-00 by Max Messenger, 1:105/42\n" % (n, n))
    with open(path, "wb") as f:
        f.write("".join(parts).replace("\n", "\r\n").encode("cp437"))


def make_directory(directory):
    """A fresh scratch directory with MAIL, RULES and a BRINDLE.CFG."""
    shutil.rmtree(directory, ignore_errors=True)
    os.makedirs(os.path.join(directory, "MAIL"))
    os.makedirs(os.path.join(directory, "RULES"))
    me = node("Jo Moderator", "", 2, 250, 101, 0, "fidonet")
    with open(os.path.join(directory, "BRINDLE.CFG"), "wb") as f:
        f.write(config(listkeeper=me, database="BRINDLE.DAT", logfile="BRINDLE.LOG",
                       mailpath="MAIL\\", rulepath="RULES\\", submitfrom=me,
                       otherlistkeeper=node("Fern Keeper", "", 2, 250, 100)))


def prepare(directory, count, dest_prefix="DST"):
    make_directory(directory)
    write_database(os.path.join(directory, "BRINDLE.DAT"), count, "AREA", deleted_every=10)
    if count:
        write_database(os.path.join(directory, "PRISTINE.DAT"), count, "AREA", deleted_every=10)
        write_database(os.path.join(directory, "OTHER.DAT"), count, dest_prefix)
        write_database(os.path.join(directory, "THEIRS.DAT"), count, "NEW")
    else:
        for name in ("PRISTINE.DAT", "OTHER.DAT", "THEIRS.DAT"):
            open(os.path.join(directory, name), "wb").close()
    write_echo_list(os.path.join(directory, "ROSTA.CUT"), ROSTA_ENTRIES if count else 0)


def timed(args, cwd, shell=False):
    """(seconds, exit code) of one child run; its output goes to /dev/null,
    its input is empty."""
    with open(os.devnull, "wb") as null, open(os.devnull, "rb") as empty:
        start = time.perf_counter()
        p = subprocess.run(args, cwd=cwd, stdout=null, stderr=null, stdin=empty, shell=shell)
        seconds = time.perf_counter() - start
    return seconds, p.returncode


def peak_memory(args, cwd):
    """The peak resident bytes of one run, as /usr/bin/time sees it (the
    child of a small process, not of this one, whose pages a fork would
    count)."""
    out = os.path.join(cwd, "time.out")
    with open(os.devnull, "wb") as null, open(os.devnull, "rb") as empty:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", out] + args, cwd=cwd,
                       stdout=null, stderr=null, stdin=empty)
    with open(out) as f:
        kb = int(f.read().split()[-1])
    os.remove(out)
    return kb * 1024


def syncs(brindle, args, cwd, restore):
    """True when the command calls fsync or fdatasync."""
    restore()
    trace = os.path.join(cwd, "strace.out")
    with open(os.devnull, "wb") as null, open(os.devnull, "rb") as empty:
        subprocess.run(["strace", "-f", "-qq", "--seccomp-bpf", "-e", "trace=fsync,fdatasync", "-o", trace,
                        brindle] + args, cwd=cwd, stdout=null, stderr=null, stdin=empty)
    with open(trace) as f:
        found = any("sync(" in line for line in f)
    os.remove(trace)
    return found


def best(args, cwd, restore, shell=False, runs=RUNS):
    """Best time of `runs` runs, and the highest peak memory."""
    times = []
    for _ in range(runs):
        restore()
        # The restored files reach the disk before the clock starts, so that
        # their write-back does not run during the timed part.
        os.sync()
        t, rc = timed(args, cwd, shell)
        if rc != 0:
            raise SystemExit("%s ended with %d" % (args, rc))
        times.append(t)
    peak = 0
    if not shell:
        restore()
        peak = peak_memory(args, cwd)
    return min(times), peak


class Bench:
    def __init__(self, brindle, directory, count):
        self.brindle = brindle
        self.dir = directory
        self.count = count

    def path(self, name):
        return os.path.join(self.dir, name)

    def copy_of(self, source, target):
        shutil.copyfile(self.path(source), self.path(target))

    def restore_database(self):
        self.copy_of("PRISTINE.DAT", "BRINDLE.DAT")
        for name in ("BRINDLE.LOG", "TALWORTH.HIS", "CONVERTS.DAT", "ROSTA.IDX"):
            if os.path.exists(self.path(name)):
                os.remove(self.path(name))
        for name in os.listdir(self.dir):
            if name.lower().startswith("fernholm"):
                os.remove(self.path(name))

    def restore_destination(self):
        self.restore_database()
        self.copy_of("OTHER.DAT", "OUT.DAT")

    def commands(self):
        """(name, brindle arguments, restore, floor shell command)."""
        last = "AREA%07d" % (self.count - 1)
        cat = "cat BRINDLE.DAT > /dev/null"
        copy = "cp BRINDLE.DAT FLOOR.DAT"
        return [
            ("start-up + -f", ["-f" + last], self.restore_database, cat),
            ("LIST", ["LIST"], self.restore_database, cat),
            ("LIST LONG", ["LIST", "LONG"], self.restore_database, cat),
            ("SORT", ["SORT"], self.restore_database, copy),
            ("PACK", ["PACK"], self.restore_database, copy),
            ("COPY ALL", ["COPY", "ALL", "OUT.DAT"], self.restore_destination, copy),
            ("IMPORT", ["IMPORT", "THEIRS.DAT", "/S"], self.restore_database, copy),
            ("ROSTA", ["ROSTA", "/N"], self.restore_database,
             "cat ROSTA.CUT > /dev/null && cp CONVERTS.REF FLOOR.DAT"),
        ]

    def floor_command(self, floor, synced):
        if synced:
            floor += " && sync FLOOR.DAT"
        return floor + "; rm -f FLOOR.DAT"

    def run_command(self, args, restore, runs=RUNS):
        return best([self.brindle] + args, self.dir, restore, runs=runs)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--brindle", default=os.path.join(HERE, "..", "build", "brindle"))
    ap.add_argument("--records", type=int, default=100000)
    ap.add_argument("--dir", default="/var/tmp/brindle-bench")
    ap.add_argument("--no-pairs", action="store_true")
    a = ap.parse_args()
    brindle = os.path.abspath(a.brindle)

    # Memory of the program itself: the same commands on an empty database.
    empty = os.path.join(a.dir, "empty")
    prepare(empty, 0)
    eb = Bench(brindle, empty, 1)
    base = {}
    for name, args, restore, _ in eb.commands():
        if name == "ROSTA":
            continue
        restore = eb.restore_database
        base[name] = eb.run_command(args if name != "start-up + -f" else ["-fNONE"],
                                    restore)[1]

    main_dir = os.path.join(a.dir, "main")
    print("Building %d records and an echo list of %d entries in %s ..."
          % (a.records, ROSTA_ENTRIES, main_dir), flush=True)
    prepare(main_dir, a.records)
    b = Bench(brindle, main_dir, a.records)
    # CONVERTS.DAT's size, for the echo-list floor.
    b.restore_database()
    timed([brindle, "ROSTA", "/N"], main_dir)
    shutil.copyfile(b.path("CONVERTS.DAT"), b.path("CONVERTS.REF"))

    print("\n%-14s %9s %9s %7s %6s %8s %10s %6s" % ("command", "time s", "floor s", "ratio",
                                                  "goal", "syncs", "mem B/rec", "goal"))
    results = {}
    for name, args, restore, floor in b.commands():
        synced = syncs(brindle, args, main_dir, restore)
        t, peak = b.run_command(args, restore)
        f, _ = best(b.floor_command(floor, synced), main_dir, restore, shell=True)
        per_record = (peak - base.get(name, 0)) / a.records
        results[name] = (t, peak, f, synced)
        mem = "%10.1f" % per_record if name in ("start-up + -f", "SORT", "COPY ALL",
                                                "IMPORT") else "%10s" % "-"
        print("%-14s %9.3f %9.3f %6.2fx %5.1fx %8s %s %6s" % (
            name, t, f, t / f, GOALS[name], "yes" if synced else "no", mem,
            MEMORY_GOAL if mem.strip() != "-" else ""), flush=True)
    print("(memory: peak resident bytes less the same command on an empty database,"
          " per record)")

    if a.no_pairs:
        return
    big = a.records * 10
    big_dir = os.path.join(a.dir, "big")
    print("\nPaired runs: %d and %d records (building the large set ...)" % (a.records, big),
          flush=True)
    prepare(big_dir, big)
    bb = Bench(brindle, big_dir, big)
    print("(the large set is run once per command, its floor too)")
    print("%-10s %9s %9s %7s %9s %9s %7s %8s %8s %8s %8s" % (
        "command", "t small", "t large", "growth", "f small", "f large", "growth",
        "r small", "r large", "B/r sml", "B/r lrg"))
    for name, args, restore, floor in bb.commands():
        if name not in ("SORT", "COPY ALL", "IMPORT"):
            continue
        t, peak = bb.run_command(args, restore, runs=1)
        ts, ps, fs, synced = results[name]
        f, _ = best(bb.floor_command(floor, synced), big_dir, restore, shell=True, runs=1)
        print("%-10s %9.3f %9.3f %6.1fx %9.3f %9.3f %6.1fx %7.2fx %7.2fx %8.1f %8.1f" % (
            name, ts, t, t / ts, fs, f, f / fs, ts / fs, t / f, (ps - base[name]) / a.records,
            (peak - base[name]) / big), flush=True)
    shutil.rmtree(big_dir, ignore_errors=True)


if __name__ == "__main__":
    main()
