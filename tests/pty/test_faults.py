"""Crashes and full disks through the real program. Each operation is first
run once under strace to list its file-system calls; then it is run again
from the same files for every one of those calls, killed (SIGKILL) just
before that call, and once more under a few per-file size limits (a full
disk: SIGXFSZ ignored, so the write fails with EFBIG). After every run each
file of the moderator is the whole old or the whole new version, no cut
*.msg or *.PKT is visible under its final name, logs hold whole lines, and
the next start works on the same records. The counts of trials and failures
are printed per operation."""
import collections
import os
import re
import resource
import shutil
import signal
import subprocess

import pytest

from harness import BIN
from records import config, echo as echo_record, history_entry, node

STRACE = shutil.which("strace")

# The calls that touch files. The program's own start (the loader, the
# locale) makes some of them too; killing there must be harmless as well.
SYSCALLS = ["openat", "open", "creat", "read", "pread64", "write", "pwrite64", "writev",
            "lseek", "close", "fstat", "newfstatat", "statx", "stat", "lstat", "access",
            "faccessat", "faccessat2", "ftruncate", "fsync", "fdatasync", "rename", "renameat",
            "renameat2", "link", "linkat", "unlink", "unlinkat", "mkdir", "mkdirat",
            "getdents64", "utimes", "utimensat"]

# At most this many kill points per operation: beyond it a deterministic
# spread over every call of the run is taken (every k-th, always including
# the writes, renames, links, removals, truncations and syncs).
MAX_KILLS = 150
MUTATING = {"write", "pwrite64", "writev", "ftruncate", "fsync", "fdatasync", "rename",
            "renameat", "renameat2", "link", "linkat", "unlink", "unlinkat", "openat", "open",
            "creat", "mkdir", "mkdirat", "close", "utimes", "utimensat"}

ME = node("Jo Moderator", "", 2, 250, 101, 0, "fidonet")
KEEPER = node("Fern Keeper", "", 2, 250, 100)
MOD = node("Mo Derator", "", 2, 250, 7)
REC = 2481
ENTRY = 86
MSG_END = b"\r--- Brindle 3.31\r\x00\x00"


def echo(tag, status=0, rules=""):
    return echo_record(tag, "About " + tag, mods=[MOD], status=status, updated=(2026, 1, 1),
                       rulefile=rules, desc="Long text of " + tag)


def base(path, records, secure=""):
    (path / "BRINDLE.CFG").write_bytes(config(
        listkeeper=ME, mailpath="MAIL\\", database="BRINDLE.DAT", logfile="BRINDLE.LOG",
        rulepath="RULES\\", secure=secure, otherlistkeeper=KEEPER, submitfrom=ME, ruletype=1,
        originline="Somewhere"))
    (path / "BRINDLE.DAT").write_bytes(b"".join(records))
    for d in ("MAIL", "RULES", "SECURE"):
        (path / d).mkdir()
    (path / "RULES" / "AAA.RUL").write_bytes(b"Be nice.\r\n" * 20)
    (path / "TALWORTH.HIS").write_bytes(
        history_entry(2026, 1, 1, "History file", "created", "Talworth") +
        history_entry(1999, 5, 5, "OLD", "added", "Ann") +
        history_entry(2026, 2, 2, "AAA", "added", "Jo"))
    (path / "BRINDLE.LOG").write_bytes(b" 1-Jan-26 10:00  old line\r\n")


def setup_db(path):
    base(path, [echo("ZZZ"), echo("AAA", rules="AAA.RUL"), echo("GONE", status=2)])


def setup_config(path):
    """A mail path without its closing backslash: the save adds it."""
    setup_db(path)
    (path / "BRINDLE.CFG").write_bytes(config(
        listkeeper=ME, mailpath="MAIL", database="BRINDLE.DAT", logfile="BRINDLE.LOG",
        rulepath="RULES\\", otherlistkeeper=KEEPER, submitfrom=ME, ruletype=1))


def setup_post_new(path):
    base(path, [echo("ZZZ"), echo("AAA", rules="AAA.RUL")], secure="SECURE\\")


def setup_post_append(path):
    """A packet that already holds one message."""
    setup_post_new(path)
    subprocess.run([BIN, "POST", "RULES", "AAA"], cwd=path, capture_output=True, check=True,
                   env=fast_clock())


def setup_exchange(path):
    setup_db(path)
    (path / "OTHER.DAT").write_bytes(echo("NEW1") + echo("AAA"))


# name, setup, arguments, standard input, files that must be whole (old or new)
OPERATIONS = [
    ("SORT", setup_db, ["SORT"], b"", ["BRINDLE.DAT", "fernholm.bak"]),
    ("PACK", setup_db, ["PACK"], b"", ["BRINDLE.DAT", "fernholm.bak"]),
    ("HISTORY PACK", setup_db, ["HISTORY", "1/1/26", "PACK"], b"", ["TALWORTH.HIS"]),
    ("CONFIG save", setup_config, ["CONFIG"], b"\x1b", ["BRINDLE.CFG"]),
    ("SUBMIT", setup_db, ["SUBMIT", "AAA"], b"", ["BRINDLE.DAT"]),
    ("POST RULES new packet", setup_post_new, ["POST", "RULES", "AAA"], b"", []),
    ("POST RULES append", setup_post_append, ["POST", "RULES", "AAA"], b"", []),
    ("COPY", setup_exchange, ["COPY", "ZZZ", "OTHER.DAT", "/U"], b"", ["OTHER.DAT",
                                                                       "BRINDLE.DAT"]),
    ("IMPORT", setup_exchange, ["IMPORT", "OTHER.DAT", "/S"], b"", ["BRINDLE.DAT"]),
    ("ADD", setup_db, ["ADD"], b"NEWTAG\rdesc\r\r\r\r\r\r\r\r\rnn", ["BRINDLE.DAT"]),
]
# The database writes of these are being rebuilt elsewhere; until then their
# failures are shown, not held against the suite.

WATCHED = ["BRINDLE.DAT", "BRINDLE.CFG", "TALWORTH.HIS", "OTHER.DAT", "CONVERTS.DAT",
           "fernholm.bak"]


def snapshot(path):
    """Every file under `path` by its relative name."""
    files = {}
    for root, _, names in os.walk(path):
        for n in names:
            p = os.path.join(root, n)
            files[os.path.relpath(p, path)] = open(p, "rb").read()
    return files


def run_plain(path, args, stdin, limit=None):
    def prepare():
        if limit is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    return subprocess.run([BIN] + args, cwd=path, input=stdin, capture_output=True,
                          timeout=60, preexec_fn=prepare, env=fast_clock())


def fast_clock():
    """The one-second pauses between messages pass a hundred times faster."""
    env = dict(os.environ)
    lib = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
    if os.path.exists(lib):
        env["LD_PRELOAD"] = lib
        env["FAKETIME"] = "+0 x100"
        env["FAKETIME_DONT_FAKE_MONOTONIC"] = "1"
    return env


def run_traced(path, args, stdin, inject=None):
    trace = str(path) + ".trace"
    cmd = [STRACE, "-f", "-qq", "-o", trace]
    if inject:
        name, n = inject
        cmd += ["-e", "trace=" + name, "-e", "inject=%s:error=EIO:signal=KILL:when=%d" % (name, n)]
    else:
        cmd += ["-e", "trace=" + ",".join(SYSCALLS)]
    res = subprocess.run(cmd + [BIN] + args, cwd=path, input=stdin, capture_output=True,
                         timeout=60, env=fast_clock())
    calls = []
    if not inject and os.path.exists(trace):
        for line in open(trace, encoding="latin-1"):
            m = re.match(r"\d+\s+(\w+)\(", line)
            if m:
                calls.append(m.group(1))
    if os.path.exists(trace):
        os.unlink(trace)
    return res, calls


def kill_points(calls):
    """(syscall, n-th invocation of it) for every call of the run, or a
    deterministic spread of them when there are too many."""
    seen = collections.Counter()
    points = []
    for c in calls:
        seen[c] += 1
        points.append((c, seen[c]))
    if len(points) <= MAX_KILLS:
        return points
    step = len(points) / MAX_KILLS
    chosen = {int(i * step) for i in range(MAX_KILLS)}
    return [p for i, p in enumerate(points) if i in chosen or p[0] in MUTATING]


def journal_step(old, got, new):
    """The history is a journal: a command that writes several entries may
    be stopped between two of them, never inside one. (A pack rewrites it:
    then only the old or the new file will do, as old + entries is no prefix
    of the packed file.)"""
    return got.startswith(old) and new.startswith(got) and len(got) % ENTRY == 0


def problems(path, old, new, watched):
    """What is wrong with the files under `path`, given the old and new
    versions (snapshots)."""
    found = []
    now = snapshot(path)
    for name in dict.fromkeys(watched + WATCHED):
        if name not in old and name not in new:
            continue
        got = now.get(name)
        if name == "TALWORTH.HIS" and got is not None and journal_step(old.get(name, b""),
                                                                        got, new.get(name, b"")):
            continue
        if got != old.get(name) and got != new.get(name):
            found.append("%s is neither the old nor the new version (%s bytes)" %
                         (name, "no" if got is None else len(got)))
    for name, data in now.items():
        low = name.lower()
        if low.endswith(".msg") and not data.endswith(MSG_END):
            found.append("%s is cut (%d bytes)" % (name, len(data)))
        if low.endswith(".pkt"):
            # What a tosser reads: the messages before the packet end.
            before = packet_messages(old.get(name, b"")) or []
            got = packet_messages(data)
            if got is None or got[:len(before)] != before or len(got) > len(before) + 1 \
                    or (len(got) > len(before) and not got[-1].endswith(b"\0")):
                found.append("%s is cut or damaged (%d bytes)" % (name, len(data)))
        if low.endswith(".log"):
            before = old.get(name, b"")
            if not data.startswith(before) or (data and not data.endswith(b"\r\n")):
                found.append("%s holds a cut line" % name)
    return found, now


def packet_messages(data):
    """The packed messages of a packet as a tosser reads them, up to the
    packet end; None when the packet is cut or damaged before its end."""
    if len(data) < 60:
        return None
    pos, msgs = 58, []
    while pos + 2 <= len(data):
        kind = data[pos] | data[pos + 1] << 8
        if kind == 0:
            return msgs
        if kind != 2:
            return None
        start, pos = pos, pos + 14
        for _ in range(5):  # date, to, from, subject, text
            zero = data.find(b"\0", pos)
            if zero < 0:
                return None
            pos = zero + 1
        msgs.append(data[start:pos])
    return None


def next_start(path, now):
    """The next start works on the same records: it runs, and leaves the
    database as it found it."""
    res = subprocess.run([BIN, "-fAAA"], cwd=path, input=b"", capture_output=True, timeout=60)
    after = snapshot(path).get("BRINDLE.DAT")
    if after != now.get("BRINDLE.DAT"):
        return ["the next start changed or made BRINDLE.DAT"]
    if after is None or len(after) % REC != 0 or b"AAA" not in res.stdout:
        return ["the next start does not find the records"]
    packets = [p for p in now if p.lower().endswith(".pkt")]
    if packets:
        # The next posting goes into the same packet, which stays whole.
        before = len(packet_messages(now[packets[0]]))
        subprocess.run([BIN, "POST", "RULES", "AAA"], cwd=path, input=b"", capture_output=True,
                       timeout=60, env=fast_clock())
        data = snapshot(path).get(packets[0], b"")
        msgs = packet_messages(data)
        if msgs is None or len(msgs) != before + 1 or not data.endswith(b"\0\0\0"):
            return ["the next posting does not go into %s whole" % packets[0]]
    return []


def trial_dir(tmp_path, fixture, label):
    d = tmp_path / label
    shutil.copytree(fixture, d)
    return d


@pytest.mark.skipif(STRACE is None, reason="strace is not installed")
@pytest.mark.parametrize("op", OPERATIONS, ids=[o[0] for o in OPERATIONS])
def test_crash_and_full_disk_leave_whole_files(op, tmp_path, request, capsys):
    name, setup, args, stdin, watched = op
    fixture = tmp_path / "fixture"
    fixture.mkdir()
    setup(fixture)
    old = snapshot(fixture)

    reference = trial_dir(tmp_path, fixture, "reference")
    res, calls = run_traced(reference, args, stdin)
    assert res.returncode == 0, res.stdout[-500:]
    new = snapshot(reference)
    assert new != old, "the operation changed nothing"

    failures = []
    points = kill_points(calls)
    for i, (call, n) in enumerate(points):
        d = trial_dir(tmp_path, fixture, "kill%d" % i)
        run_traced(d, args, stdin, inject=(call, n))
        found, now = problems(d, old, new, watched)
        found = found or next_start(d, now)
        if found:
            failures.append("killed before %s #%d: %s" % (call, n, "; ".join(found)))
        shutil.rmtree(d)

    # A full disk: every file may grow only to the limit.
    sizes = sorted({len(v) for k, v in new.items() if v != old.get(k)})
    limits = sorted({1024} | {s - 1 for s in sizes if s > 1} | {s // 2 for s in sizes if s > 1})
    disk_failures = []
    for limit in limits:
        d = trial_dir(tmp_path, fixture, "limit%d" % limit)
        res = run_plain(d, args, stdin, limit)
        found, now = problems(d, old, new, watched)
        found = found or next_start(d, now)
        if not found and now != new and res.returncode == 0 and \
                any(now.get(k) != new.get(k) for k in dict.fromkeys(watched + WATCHED) if k in new):
            found = ["stopped short and said nothing (exit 0)"]
        if found:
            disk_failures.append("limit %d bytes: %s" % (limit, "; ".join(found)))
        shutil.rmtree(d)

    with capsys.disabled():
        print("\n%-22s kills: %4d trials, %3d failures   full disk: %2d trials, %2d failures%s" %
              (name, len(points), len(failures), len(limits), len(disk_failures),
               "  (spread over %d calls)" % len(calls) if len(points) < len(calls) else ""))
        for f in (failures + disk_failures)[:5]:
            print("    " + f)
    assert not failures and not disk_failures


def test_config_under_a_one_kilobyte_limit_says_it_could_not_save(tmp_path):
    setup_config(tmp_path)
    before = (tmp_path / "BRINDLE.CFG").read_bytes()
    res = run_plain(tmp_path, ["CONFIG"], b"\x1b", limit=1024)
    assert res.returncode != 0
    assert b"\nCan't save BRINDLE.CFG (BRINDLE.NCF: File too large): it is left as it was" \
        in res.stdout
    assert (tmp_path / "BRINDLE.CFG").read_bytes() == before
    assert sorted(p.name for p in tmp_path.iterdir() if p.is_file()) == [
        "BRINDLE.CFG", "BRINDLE.DAT", "BRINDLE.LOG", "TALWORTH.HIS"]


ROSTA_LIST = ("ALPHA KEY\nFirst title\nA description line.\n"
              "Origin: Fidonet                            Group: Z2\n"
              "Distribution: World\nGateways: none\nLanguage: English\n"
              "# Nodes: 12 Volume: 40/week Rule File: \nFlags: <Read Only>\nNotes: Be nice\n"
              "Moderators: Jo Mod, 2:250/1, jo@mod.org\n"
              "Last changed: 05-Jan-00 by Max Messenger, 1:105/42\n")


# The work names of the whole-file rewrites and of new messages and packets,
# with the command that writes through each and the file it makes.
PLANTED = [
    ("TALWORTH.NHS", ["HISTORY", "1/1/26", "PACK"], b"", "TALWORTH.HIS"),
    ("BRINDLE.NCF", ["CONFIG"], b"\x1b", "BRINDLE.CFG"),
    ("CONVERTS.TMP", ["ROSTA", "/N"], b"", "CONVERTS.DAT"),
    ("ROSTAIDX.TMP", ["ROSTA", "INDEX", "ROSTA.CUT"], b"", "ROSTA.IDX"),
    ("MAIL/2.msg.tmp", ["SUBMIT", "AAA"], b"", "MAIL/2.msg"),
    ("SECURE/00fa0065.PKT.tmp", ["POST", "RULES", "AAA"], b"", "SECURE/00fa0065.PKT"),
]


@pytest.mark.parametrize("work,args,stdin,made", PLANTED, ids=[p[0] for p in PLANTED])
def test_a_link_planted_at_a_work_name_is_never_followed(work, args, stdin, made, tmp_path):
    setup_post_new(tmp_path)
    (tmp_path / "ROSTA.CUT").write_bytes(ROSTA_LIST.replace("\n", "\r\n").encode())
    outside = tmp_path.parent / (tmp_path.name + "-outside")
    outside.write_bytes(b"keep me")
    (tmp_path / work).symlink_to(outside)
    res = run_plain(tmp_path, args, stdin)
    assert res.returncode == 0, res.stdout[-300:]
    assert outside.read_bytes() == b"keep me"
    assert (tmp_path / made).is_file() and not (tmp_path / made).is_symlink()
    assert not os.path.lexists(tmp_path / work)


@pytest.mark.parametrize("name,args", [("TALWORTH.HIS", ["HISTORY"]),
                                       ("BRINDLE.CFG", ["LIST"])])
def test_history_and_configuration_that_are_no_regular_files_are_left_alone(name, args,
                                                                           tmp_path):
    setup_db(tmp_path)
    (tmp_path / name).unlink()
    os.mkfifo(tmp_path / name)
    res = run_plain(tmp_path, args, b"")
    assert b"Can't use %s: it is not a regular file" % name.encode() in res.stdout
    assert (tmp_path / name).is_fifo()
