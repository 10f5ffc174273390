"""The layer check on small fixture trees: it passes a clean tree and names
the file and the include of every upward include."""
import pathlib
import subprocess
import sys

CHECK = pathlib.Path(__file__).with_name("check_layers.py")


def run(tree, tmp_path):
    for name, text in tree.items():
        p = tmp_path / name
        p.parent.mkdir(parents=True, exist_ok=True)
        p.write_text(text)
    r = subprocess.run([sys.executable, CHECK, tmp_path], capture_output=True, text=True)
    return r.returncode, r.stdout


CLEAN = {
    "platform/platform.h": "#include <string>\n",
    "db/database.cc": '#include "db/database.h"\n#include "platform/platform.h"\n',
    "mail/netmail.cc": '#include "listing/display.h"\n#include "ui/screen.h"\n',
    "frame/app.cc": '#include "commands/sort.h"\n#include "db/database.h"\n',
    "upgrade/upgrade3/upgrade3.cc": '#include "db/records.h"\n#include "upgrade/common/in_place.h"\n',
}


def test_clean_tree_passes(tmp_path):
    assert run(CLEAN, tmp_path) == (0, "")


def test_every_kind_of_bad_include_is_named(tmp_path):
    tree = dict(CLEAN)
    tree["db/database.cc"] += '#include "frame/app.h"\n'
    tree["ui/screen.h"] = '#  include "mail/packet.h"\n'
    tree["upgrade/upgrade2/upgrade2.cc"] = '#include "db/database.h"\n'
    tree["listing/list.cc"] = '#include "upgrade/common/in_place.h"\n'
    code, out = run(tree, tmp_path)
    assert code == 1
    assert out.splitlines() == [
        'db/database.cc: includes "frame/app.h": db/ is below frame/',
        'listing/list.cc: includes "upgrade/common/in_place.h": '
        "the main program links nothing of the upgraders",
        'ui/screen.h: includes "mail/packet.h": ui/ is below mail/',
        'upgrade/upgrade2/upgrade2.cc: includes "db/database.h": '
        "the upgraders share only the records and the codec",
    ]
