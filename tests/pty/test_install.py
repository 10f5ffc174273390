"""Installing what the build made: `cmake --install` into a scratch prefix
(and under DESTDIR) gives the three programs, their manual pages and the
bash completion; the manual pages render without a warning; `cpack -G DEB`
packs the same files. Runs against the build directory of BRINDLE_BIN."""
import os
import shutil
import subprocess

import pytest

from harness import BIN

BUILD = os.path.dirname(BIN)
needs_build = pytest.mark.skipif(not os.path.exists(os.path.join(BUILD, "CMakeCache.txt")),
                                 reason="BRINDLE_BIN is not in a CMake build directory")
pytestmark = needs_build

INSTALLED = sorted([
    "bin/brindle", "bin/upgrade2", "bin/upgrade3",
    "share/bash-completion/completions/brindle",
    "share/man/man1/brindle.1", "share/man/man1/upgrade2.1", "share/man/man1/upgrade3.1",
])
PAGES = [p for p in INSTALLED if p.startswith("share/man/")]


def files_under(top):
    return sorted(os.path.relpath(os.path.join(d, f), top)
                  for d, _, names in os.walk(top) for f in names)


def tool(*argv, **kw):
    res = subprocess.run(list(argv), capture_output=True, timeout=120, **kw)
    assert res.returncode == 0, res.stdout + res.stderr
    return res


def test_install_into_a_prefix_and_under_destdir(tmp_path):
    prefix = tmp_path / "prefix"
    tool("cmake", "--install", BUILD, "--prefix", str(prefix))
    assert files_under(prefix) == INSTALLED
    for program in ("brindle", "upgrade3", "upgrade2"):
        res = tool(str(prefix / "bin" / program), "--version", cwd=tmp_path)
        assert res.stdout == program.encode() + b" 3.31\n"

    env = dict(os.environ, DESTDIR=str(tmp_path / "stage"))
    tool("cmake", "--install", BUILD, "--prefix", "/opt/brindle", env=env)
    assert files_under(tmp_path / "stage" / "opt" / "brindle") == INSTALLED

    # The completion offers the command words, whatever their letter case.
    script = ('source "%s"; COMP_WORDS=(brindle li); COMP_CWORD=1; _brindle; '
              'echo "${COMPREPLY[*]}"') % (prefix / "share/bash-completion/completions/brindle")
    assert tool("bash", "-c", script).stdout == b"LIST\n"


@pytest.mark.skipif(not (shutil.which("man") and shutil.which("groff")),
                    reason="man-db and groff are not installed")
def test_manual_pages_render_without_warnings(tmp_path):
    prefix = tmp_path / "prefix"
    tool("cmake", "--install", BUILD, "--prefix", str(prefix))
    env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
    for page in PAGES:
        path = str(prefix / page)
        res = tool("man", "--warnings", "-l", path, env=env)
        assert res.stderr == b"", page
        name = os.path.basename(page)[:-2]
        text = res.stdout.decode()
        for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "FILES", "ENVIRONMENT",
                        "EXIT STATUS", "EXAMPLES", "SEE ALSO"):
            assert "\n" + heading + "\n" in text, (page, heading)
        assert name + " --help" in text, page
        assert tool("groff", "-ww", "-man", "-z", path).stderr == b"", page


@pytest.mark.skipif(not (shutil.which("cpack") and shutil.which("dpkg-deb")),
                    reason="cpack or dpkg-deb is not installed")
def test_debian_package_holds_the_same_files(tmp_path):
    tool("cpack", "-G", "DEB", "-B", str(tmp_path), "--config",
         os.path.join(BUILD, "CPackConfig.cmake"), cwd=tmp_path)
    [deb] = [p for p in tmp_path.iterdir() if p.suffix == ".deb"]
    assert deb.name.startswith("brindle_3.31_")
    listing = tool("dpkg-deb", "-c", str(deb)).stdout.decode().splitlines()
    files = sorted(line.split()[-1][len("./usr/"):] for line in listing if line[0] == "-")
    assert files == INSTALLED
    fields = tool("dpkg-deb", "-f", str(deb), "Package", "Version").stdout
    assert fields == b"Package: brindle\nVersion: 3.31\n"
