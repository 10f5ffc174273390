"""Helpers for running the real brindle binary in tests.

run()      runs it with redirected output (no terminal), like a batch job.
Terminal   runs it on a pseudo-terminal behind a pyte terminal emulator, so a
           test can type keys and read the screen as a user sees it.
"""
import copy
import glob
import os
import shutil
import subprocess
import time

import pexpect
import pyte

BIN = os.path.abspath(os.environ.get("BRINDLE_BIN",
                     os.path.join(os.path.dirname(__file__), "../../build/brindle")))


# Debian's libfaketime, preloaded straight into brindle. The faketime wrapper
# keeps a semaphore named after its process id in /dev/shm; a wrapper that is
# killed leaves it behind, and a later wrapper that gets the same process id
# refuses to start.
LIBFAKETIME = next(iter(sorted(glob.glob("/usr/lib/*/faketime/libfaketime.so.1"))), None)


def command(args, date=None, speed=None):
    """The command line that starts brindle; with date ("2026-12-23 12:00:00")
    the program's clock starts at that date and time, by Debian's faketime;
    with a speed as well the clock, and the program's pauses, run that many
    times faster."""
    cmd = [BIN] + list(args)
    if not date:
        return cmd
    fake = "@" + date + ("" if speed is None else " x%s" % speed)
    # The preloaded library comes before a sanitized build's own runtime,
    # which must be told to accept it.
    asan = ":".join(o for o in (os.environ.get("ASAN_OPTIONS", ""),
                                "verify_asan_link_order=0") if o)
    if LIBFAKETIME is None:
        return ["env", "ASAN_OPTIONS=" + asan, "faketime", "-f", fake] + cmd
    return ["env", "ASAN_OPTIONS=" + asan, "LD_PRELOAD=" + LIBFAKETIME, "FAKETIME=" + fake] + cmd


def run(args, cwd, stdin=b"", env=None, timeout=30, date=None, speed=None):
    """Runs brindle with redirected output (no terminal)."""
    return subprocess.run(command(args, date, speed), cwd=cwd, input=stdin, capture_output=True,
                          env=env, timeout=timeout)


# Keys as a terminal sends them.
KEYS = {
    "enter": "\r", "esc": "\x1b", "up": "\x1b[A", "down": "\x1b[B", "right": "\x1b[C",
    "left": "\x1b[D", "home": "\x1b[H", "end": "\x1b[F", "pgup": "\x1b[5~", "pgdn": "\x1b[6~",
    "ins": "\x1b[2~", "del": "\x1b[3~", "backspace": "\x7f", "tab": "\t",
    "f1": "\x1bOP", "f2": "\x1bOQ", "f3": "\x1bOR", "f4": "\x1bOS", "f5": "\x1b[15~",
    "f6": "\x1b[17~", "f7": "\x1b[18~", "f8": "\x1b[19~", "f9": "\x1b[20~",
}


class EmulatedScreen(pyte.Screen):
    """pyte's screen with xterm's alternate screen (private mode 1049): set,
    it keeps the normal screen and its cursor and shows a clear one; reset,
    it brings them back."""

    ALTERNATE = 1049

    def __init__(self, columns, lines):
        super().__init__(columns, lines)
        self.normal = None

    def set_mode(self, *modes, **kwargs):
        if kwargs.get("private") and self.ALTERNATE in modes:
            if self.normal is None:
                self.normal = (copy.deepcopy(self.buffer), copy.copy(self.cursor))
                self.erase_in_display(2)
            modes = tuple(m for m in modes if m != self.ALTERNATE)
            if not modes:
                return
        super().set_mode(*modes, **kwargs)

    def reset_mode(self, *modes, **kwargs):
        if kwargs.get("private") and self.ALTERNATE in modes:
            if self.normal is not None:
                self.buffer, self.cursor = self.normal
                self.normal = None
                self.dirty.update(range(self.lines))
            modes = tuple(m for m in modes if m != self.ALTERNATE)
            if not modes:
                return
        super().reset_mode(*modes, **kwargs)

    @property
    def alternate(self):
        return self.normal is not None

    def normal_lines(self):
        """The rows of the normal screen while the alternate one is shown."""
        buf = self.normal[0]
        return ["".join(buf[y][x].data for x in range(self.columns)) for y in range(self.lines)]


class Terminal:
    """brindle on an 80x25 UTF-8 pseudo-terminal, rendered by pyte."""

    def __init__(self, args, cwd, rows=25, cols=80, env=None, date=None):
        e = dict(os.environ)
        e.update({"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "TERM": "xterm"})
        if env:
            e.update(env)
        self.screen = EmulatedScreen(cols, rows)
        self.stream = pyte.ByteStream(self.screen)
        self.raw = b""
        cmd = command(args, date)
        self.child = pexpect.spawn(cmd[0], cmd[1:], cwd=str(cwd), env=e,
                                   dimensions=(rows, cols))

    def _pump(self, timeout):
        try:
            data = self.child.read_nonblocking(65536, timeout=timeout)
        except (pexpect.TIMEOUT, pexpect.EOF):
            return False
        self.raw += data
        self.stream.feed(data)
        return True

    def settle(self, quiet=0.3, limit=10):
        """Reads output until the program has been quiet for `quiet` seconds."""
        end = time.time() + limit
        while time.time() < end and self._pump(quiet):
            pass

    def wait_for(self, text, limit=10):
        """Waits until `text` is shown somewhere on the screen."""
        end = time.time() + limit
        while time.time() < end:
            if text in self.text():
                return True
            self._pump(0.1)
        raise AssertionError("%r not on screen:\n%s" % (text, self.text()))

    def send(self, *keys):
        """Types keys: names from KEYS, or literal text."""
        # A prompt discards type-ahead just after it is shown: give the
        # program a moment to get there before the first key arrives.
        time.sleep(0.05)
        for k in keys:
            self.child.send(KEYS.get(k, k))
            time.sleep(0.05)
        self.settle()

    def resize(self, rows, cols):
        """Changes the terminal's size, as dragging its window does."""
        self.screen.resize(rows, cols)
        self.child.setwinsize(rows, cols)
        self.settle()

    def lines(self):
        return self.screen.display

    def line(self, row):
        """Screen row, counted from 1."""
        return self.screen.display[row - 1]

    def text(self):
        return "\n".join(self.screen.display)

    def cursor(self):
        """(row, column), both counted from 1."""
        return self.screen.cursor.y + 1, self.screen.cursor.x + 1

    def wait_exit(self, limit=10):
        end = time.time() + limit
        while time.time() < end and self.child.isalive():
            self._pump(0.1)
        self.settle(0.1, 2)
        self.child.close()
        return self.child.exitstatus
