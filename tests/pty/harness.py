"""Helpers for running the real brindle binary in tests."""
import os
import subprocess

BIN = os.environ.get("BRINDLE_BIN", os.path.join(os.path.dirname(__file__), "../../build/brindle"))


def run(args, cwd, stdin=b"", env=None, timeout=30):
    """Runs brindle with redirected output (no terminal)."""
    return subprocess.run([BIN] + list(args), cwd=cwd, input=stdin, capture_output=True,
                          env=env, timeout=timeout)
