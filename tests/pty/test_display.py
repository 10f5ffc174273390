"""DISPLAY and -f through the real program: the long display, the HTML
fragment, a format file, an unknown tag, and the rule pager on a terminal."""
from harness import Terminal, run
from records import echo as echo_record, node


def echo(tag, title, desc="", rules="", group="", nodes=0, traffic=0, mod=None):
    """One 2481-byte version-3 echo record."""
    return echo_record(tag, title, mods=[mod or node()], created=(2024, 1, 1),
                       updated=(2025, 6, 17), nodes=nodes, traffic=traffic, origin="FidoNet",
                       group=group, rulefile=rules, language="English", desc=desc)


def make_database(path):
    # A first run in the empty directory creates BRINDLE.CFG with its defaults
    # (the configuration editor it then offers ends with the input).
    run(["X"], cwd=path)
    for name in ("BRINDLE.LOG", "ERROR.LOG"):
        if (path / name).exists():
            (path / name).unlink()
    ann = node("Ann Mod", "ann@example.org", 2, 280, 1, 0, "fidonet")
    data = (echo("FIDO_TEST", "Talk about tests", "x" * 50 + " wordcut next", "TEST.RUL",
                 "FN", 65536, 0, ann) +
            echo("123START", "Starts with a digit <b>"))
    (path / "BRINDLE.DAT").write_bytes(data)


def test_long_display_and_unknown_tag(tmp_path):
    make_database(tmp_path)
    res = run(["DISPLAY", "fido_test"], cwd=tmp_path)
    assert res.returncode == 0
    out = res.stdout.decode("cp437")
    assert "\nFIDO_TEST           \n     Talk about tests" in out
    assert "\n          " + "x" * 50 + " wordcut\n          next" + " " * 51 in out
    assert "\n     # Nodes: 65536          Volume: N/A          Rules: TEST.RUL" in out
    assert "\n     Moderators:   Ann Mod, 2:280/1@fidonet, ann@example.org" in out
    assert "\n     Last changed: 17-Jun-2025 by " in out

    res = run(["DISPLAY", "NOSUCH"], cwd=tmp_path)
    assert res.returncode == 0
    assert b"NOSUCH" not in res.stdout and b"Moderators" not in res.stdout
    assert b"Displaying echo NOSUCH\r\n" in (tmp_path / "BRINDLE.LOG").read_bytes()


def test_html_format_file_and_short_line(tmp_path):
    make_database(tmp_path)
    res = run(["DISPLAY", "123start", "html"], cwd=tmp_path)
    assert res.returncode == 0
    assert (b"\n<p>\n<a name=\"d123START\">\n<table border=2 CELLPADDING=2 WIDTH=95%>"
            b"\n<tr><th width=30%>123START</th><td colspan=2>Starts with a digit &lt;b&gt;"
            b"</td></tr>") in res.stdout
    assert res.stdout.endswith(b"\n</table><p>")

    (tmp_path / "CARD.FMT").write_bytes(b"[%Tag.12] %Tot.7 %Group%%\r\n%---\r\nnever")
    res = run(["DISPLAY", "FIDO_TEST", "LIKE", "card"], cwd=tmp_path)
    assert res.returncode == 0
    assert res.stdout.endswith(b"[FIDO_TEST   ] 0065536 FN%\n")

    res = run(["DISPLAY", "FIDO_TEST", "Modupd"], cwd=tmp_path)
    assert res.returncode == 0
    assert b"\nTAGname FIDO_TEST\nTITLe   Talk about tests\nMODerator Ann Mod" in res.stdout

    res = run(["-fFIDO_TEST"], cwd=tmp_path)
    assert res.returncode == 0
    assert res.stdout.endswith(b"\nFIDO_TEST           (FN) Talk about tests")
    res = run(["-fNOSUCH"], cwd=tmp_path)
    assert b"Can't find area\n" in res.stdout


def test_rule_pager_on_terminal(tmp_path):
    make_database(tmp_path)
    (tmp_path / "RULES").mkdir()
    lines = b"".join(b"Rule line %d\r\n" % i for i in range(1, 41))
    (tmp_path / "RULES" / "TEST.RUL").write_bytes(lines)
    t = Terminal(["DISPLAY", "FIDO_TEST", "RULES"], cwd=tmp_path)
    t.wait_for('Reading rule file "TEST.RUL" for area FIDO_TEST')
    t.wait_for(" - any key - ")
    assert "Rule line 22" in t.text() and "Rule line 23" not in t.text()
    t.send("q")  # a small q turns the page
    t.wait_for("Rule line 40")
    row, _ = t.cursor()
    assert t.line(row).startswith(" - any key - ")
    assert t.line(row - 2).startswith("Rule line 40")
    t.send("Q")
    assert t.wait_exit() == 0
    assert "Rule line" not in t.text()  # the screen was cleared at the end
