"""Start-up of the real program: files created in an empty directory, help and
usage, argument limits, exit codes, the terminal's keyboard mode, and the end
of input."""
import os
import select
import shutil
import signal
import subprocess
import sys
import termios
import time
import pty

from harness import BIN, Terminal, run
from records import echo

HERE = os.path.dirname(os.path.abspath(__file__))
DEMO = os.path.join(HERE, "..", "..", "demo")
sys.path.insert(0, DEMO)
import make_demo  # noqa: E402  (the demo files)

SORRY = b"\a\a\nSorry - that option is not available here.\a\a\n"


def prepare(path, echoes=None):
    (path / "BRINDLE.CFG").write_bytes(make_demo.demo_config())
    if echoes is None:
        echoes = [echo("ONE"), echo("TWO")]
    (path / "BRINDLE.DAT").write_bytes(b"".join(echoes))
    for sub in ("MAIL", "RULES", "INBOUND"):
        (path / sub).mkdir(exist_ok=True)


def test_fresh_directory_creates_files(tmp_path):
    # The configuration editor runs first: Esc leaves it, and the two
    # directories it checks are created on request.
    res = run(["LIST"], cwd=tmp_path, stdin=b"\x1byy")
    assert res.returncode == 0
    assert b"Brindle Configuration" in res.stdout
    assert b"No entries in selected database" in res.stderr
    assert (tmp_path / "MAIL").is_dir() and (tmp_path / "RULES").is_dir()
    assert (tmp_path / "BRINDLE.CFG").stat().st_size == 4567
    assert (tmp_path / "BRINDLE.DAT").exists()
    log = (tmp_path / "BRINDLE.LOG").read_bytes()
    assert b"  ---------------------------------------------\r\n" in log
    assert b"System Log File" not in log  # appending created it: no header


def test_usage_and_help_before_the_configuration(tmp_path):
    res = run(["?"], cwd=tmp_path)
    assert res.returncode == 0
    assert res.stdout.startswith(b"\n\nVerbose usage: Brindle <COMMAND> <OPTIONS>\n  ?")
    assert res.stdout.endswith(b"\n     No options displays interactive menu")
    for args, out in [(["LIST", "?"], b"LIST <SHORT|LONG|LIKE <format file>|OUTDATED|DELETED|"
                                      b"ACTIVE.\n\t  |UNLISTED|@<group>|![areafile]|#<node>|"
                                      b"^<moderator> >"),
                      (["D", "?"], b""),
                      (["DROPX", "?"], b"DROP <areatag> = delete an echo from the database.\n")]:
        res = run(args, cwd=tmp_path)
        assert (res.returncode, res.stdout) == (0, out)
    assert os.listdir(tmp_path) == []


UPGRADERS = [os.path.join(os.path.dirname(BIN), name) for name in ("upgrade3", "upgrade2")]


def test_help_and_version_in_an_empty_directory(tmp_path):
    # Answered on standard output, exit status 0, and the directory stays
    # empty: no settings file, no log, no database.
    for program, arg, begins in [
            (BIN, "--help", b"Usage: brindle "),
            (BIN, "--version", b"brindle 3.31\n"),
            (BIN, "-?", b"\nCryptic usage: Brindle -<option><option|argument>\n"),
            (UPGRADERS[0], "--help", b"Usage: upgrade3 "),
            (UPGRADERS[0], "--version", b"upgrade3 3.31\n"),
            (UPGRADERS[1], "--help", b"Usage: upgrade2 "),
            (UPGRADERS[1], "--version", b"upgrade2 3.31\n")]:
        res = subprocess.run([program, arg], cwd=tmp_path, capture_output=True, timeout=30)
        assert (res.returncode, res.stderr) == (0, b""), (program, arg)
        assert res.stdout.startswith(begins), (program, arg, res.stdout)
        assert os.listdir(tmp_path) == [], (program, arg)
    res = run(["--version"], cwd=tmp_path)
    assert res.stdout == b"brindle 3.31\n"


def test_options_usage_on_a_terminal_creates_no_file(tmp_path):
    # On a terminal the banner comes first, as for "?"; the configuration
    # editor is not opened.
    t = Terminal(["-?"], cwd=tmp_path)
    t.wait_for("No options displays interactive menu")
    assert t.wait_exit() == 0
    assert "Brindle Version 3.31" in t.text()
    assert "Cryptic usage: Brindle -<option><option|argument>" in t.text()
    assert os.listdir(tmp_path) == []


def test_argument_limits(tmp_path):
    res = run(["x" * 40], cwd=tmp_path)
    assert (res.returncode, res.stdout) == (1, b"\n\aArgument too long\n")
    assert not (tmp_path / "BRINDLE.CFG").exists()
    prepare(tmp_path)
    res = run(["x" * 39], cwd=tmp_path)
    assert res.returncode == 0
    assert res.stdout.endswith(b"\n ")
    res = run(["x"] * 30, cwd=tmp_path)
    assert (res.returncode, res.stdout) == (1, b"\n\aToo many arguments\n")


def test_exit_codes(tmp_path):
    prepare(tmp_path)
    res = run(["MSGS"], cwd=tmp_path)
    assert res.returncode == 0 and res.stdout.endswith(SORRY)
    res = run(["nosuch"], cwd=tmp_path)
    assert res.returncode == 0 and res.stdout.endswith(b"\n ")

    (tmp_path / "BRINDLE.DAT").write_bytes(echo("OLD", version=2))
    res = run(["LIST"], cwd=tmp_path)
    assert res.returncode == 13
    assert res.stdout.endswith(b"This is not a version 3 databaseYou need to update files "
                               b"with upgrade3\n")
    res = run(["LIST", "/t"], cwd=tmp_path)
    assert res.returncode == 0
    assert b"Allocating index space for 1 entries" in res.stderr

    # A configuration file that can be neither opened nor created.
    other = tmp_path / "other"
    other.mkdir()
    (other / "BRINDLE.CFG").mkdir()
    res = run(["LIST"], cwd=other)
    assert res.returncode == 9



def test_a_run_ended_inside_a_command_keeps_its_exit_code(tmp_path):
    # An echo list that cannot be opened ends the whole run with 0, also from
    # the command shell and a batch file: nothing after it runs, and the
    # shell does not say goodbye.
    prepare(tmp_path)
    (tmp_path / "RUN.BAT").write_bytes(b"ROSTA MISSING.CUT\r\nLIST\r\n")
    for args, stdin in ((["ROSTA", "MISSING.CUT"], b""),
                        (["OS"], b"ROSTA MISSING.CUT\rLIST\r"),
                        (["BATCH", "RUN.BAT"], b""),
                        (["OS"], b"BATCH RUN.BAT\rLIST\r")):
        res = run(args, cwd=tmp_path, stdin=stdin)
        assert res.returncode == 0, args
        assert res.stdout.endswith(b"Can't find file MISSING.CUT\nPlease check your files or read\n"
                                   b"the documentation for more information.\n"), args
        assert b"Exiting Talworth Operating System" not in res.stdout, args

    # A database of an older version, opened by BROWSE, ends the run with 13.
    (tmp_path / "OLD.DAT").write_bytes(echo("OLD", version=2))
    for args, stdin in ((["BROWSE", "OLD.DAT"], b""), (["OS"], b"BROWSE OLD.DAT\rLIST\r")):
        res = run(args, cwd=tmp_path, stdin=stdin)
        assert res.returncode == 13, args
        assert res.stdout.endswith(b"This is not a version 3 databaseYou need to update files "
                                   b"with upgrade3\n"), args

def test_illegal_option_goes_to_the_error_stream(tmp_path):
    prepare(tmp_path)
    res = run(["-x"], cwd=tmp_path)
    assert res.returncode == 0
    # Slot 0 holds the program path, or only its name when the path is long.
    prog = (BIN if len(BIN) <= 39 else os.path.basename(BIN))[:39]
    # Output is redirected: the start-up notice goes to the error stream too.
    # It is a line of its own, so the option error starts a new line.
    assert res.stderr == (b"Allocating index space for 2 entries in selected database\n"
                          + prog.encode() + b": illegal option -- x\n")
    assert res.stdout == b""
    res = run(["-d"], cwd=tmp_path)
    assert res.stderr.endswith(b": options requires an argument -- d\n")
    assert b"\nCryptic usage: Brindle -<option><option|argument>" in res.stdout


def test_demo_directory_lists(tmp_path):
    demo = tmp_path / "demo"
    shutil.copytree(DEMO, demo, ignore=shutil.ignore_patterns("*.LOG", "*.py", "__pycache__"))
    res = run(["LIST"], cwd=demo)
    assert res.returncode == 0
    assert b"Allocating index space for 6 entries" in res.stderr
    assert b"HEDGEHOG_CARE" in res.stdout
    # The committed files are what the generator writes.
    fresh = tmp_path / "fresh"
    make_demo.write_demo(str(fresh))
    for name in ("BRINDLE.CFG", "BRINDLE.DAT", "RULES/HEDGEHOG.RUL", "RULES/OLDRADIO.RUL"):
        assert (fresh / name).read_bytes() == open(os.path.join(DEMO, name), "rb").read(), name


def test_end_of_input_never_hangs(tmp_path):
    # An empty database waits for a key; /PASS asks a question; -e waits
    # with the time-out. With standard input at its end, each wait ends.
    prepare(tmp_path, echoes=[])
    for args in (["LIST"], ["LIST", "/PASS"], ["-eNONE"], ["EDIT", "NONE"]):
        res = subprocess.run([BIN] + args, cwd=tmp_path, stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=20)
        assert res.returncode in (0, 9), args


def test_fixed_date(tmp_path):
    prepare(tmp_path)
    run(["NOSUCH"], cwd=tmp_path, date="2026-01-05 11:39:00")
    t = Terminal(["NOSUCH"], cwd=tmp_path, date="1999-12-31 23:58:00")
    assert t.wait_exit() == 0
    log = (tmp_path / "BRINDLE.LOG").read_bytes()
    assert b" 5-Jan-26 11:39  Executing verbose options NOSUCH\r\n" in log
    assert b"31-Dec-99 23:58  Executing verbose options NOSUCH\r\n" in log


def test_banner_on_terminal(tmp_path):
    prepare(tmp_path, echoes=[])
    t = Terminal(["LIST"], cwd=tmp_path)
    t.wait_for("No entries in selected database")
    t.send("x")
    assert t.wait_exit() == 0
    assert "Brindle Version 3.31" in t.text()
    assert "Compiled on Jan 02 2000 at 11:39" in t.text()


def _spawn_on_pty(args, cwd):
    """Starts brindle with a pseudo-terminal as its standard streams; returns
    (process, master fd, slave fd) with the slave's settings before start."""
    master, slave = pty.openpty()
    before = termios.tcgetattr(slave)
    proc = subprocess.Popen([BIN] + args, cwd=cwd, stdin=slave, stdout=slave, stderr=slave,
                            env=dict(os.environ, TERM="xterm", LANG="C.UTF-8"),
                            start_new_session=True)
    # Wait until the program has put the terminal into raw mode.
    end = time.time() + 10
    while time.time() < end and termios.tcgetattr(slave)[3] & termios.ICANON:
        time.sleep(0.02)
    assert not termios.tcgetattr(slave)[3] & termios.ICANON, "raw mode never set"
    return proc, master, slave, before


def _drain(master):
    try:
        while True:
            r, _, _ = select.select([master], [], [], 0.1)
            if not r:
                return
            os.read(master, 65536)
    except OSError:
        return


def test_keyboard_mode_is_restored(tmp_path):
    # At a normal end, and when ended by SIGTERM or SIGINT while waiting.
    prepare(tmp_path, echoes=[])
    for how in ("key", signal.SIGTERM, signal.SIGINT):
        proc, master, slave, before = _spawn_on_pty(["LIST"], tmp_path)
        time.sleep(0.3)
        _drain(master)
        if how == "key":
            os.write(master, b"x")
        else:
            proc.send_signal(how)
        code = proc.wait(timeout=10)
        after = termios.tcgetattr(slave)
        os.close(master)
        os.close(slave)
        assert after == before, how
        # SIGINT is Ctrl-C: the run ends as interrupted.
        assert code == {"key": 0, signal.SIGTERM: -signal.SIGTERM, signal.SIGINT: 130}[how]


def test_keyboard_mode_is_restored_when_the_output_pipe_closes(tmp_path):
    # "brindle LIST | head" from a terminal: the reader has gone, the program
    # ends by SIGPIPE, and the terminal must not stay in raw mode.
    prepare(tmp_path)
    master, slave = pty.openpty()
    before = termios.tcgetattr(slave)
    read_end, write_end = os.pipe()
    os.close(read_end)
    proc = subprocess.Popen([BIN, "LIST"], cwd=tmp_path, stdin=slave, stdout=write_end,
                            stderr=slave, start_new_session=True)
    os.close(write_end)
    code = proc.wait(timeout=10)
    after = termios.tcgetattr(slave)
    os.close(master)
    os.close(slave)
    assert code == -signal.SIGPIPE
    assert after == before
