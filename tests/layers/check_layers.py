#!/usr/bin/env python3
"""Checks that no source file includes a header of a higher layer.

The layers, ground first (a folder may include its own headers and those of
any layer below it; the folders of one layer may include each other):

    platform/                       the operating system: console, files, clock
    base/                           log files, results and exit codes
    db/                             records, database object, index, configuration,
                                    history, addresses
    ui/                             screen layer, field input, prompts, pick lists
    listing/ mail/ exchange/        displays and listings, mail, data exchange
    commands/                       the commands
    frame/                          start-up, command table, menu, shell, batch

The upgraders (upgrade/) share only the record declarations and their codec
with the main program; benchmarks (bench/) may use anything.

Usage: check_layers.py [ROOT]   exit 0 when clean, 1 listing every fault.
"""
import pathlib
import re
import sys

LAYERS = [
    ("platform",),
    ("base",),
    ("db",),
    ("ui",),
    ("listing", "mail", "exchange"),
    ("commands",),
    ("frame",),
]
RANK = {folder: rank for rank, folders in enumerate(LAYERS) for folder in folders}
UPGRADER_MAY_USE = {"db/records.h", "db/codec.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def faults(root):
    """Yields (file, include, reason) for every include that breaks a rule."""
    root = pathlib.Path(root)
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".cc", ".h") or not path.is_file():
            continue
        rel = path.relative_to(root).as_posix()
        folder = rel.split("/")[0]
        if folder not in RANK and folder != "upgrade":
            continue
        for target in INCLUDE.findall(path.read_text(errors="replace")):
            target_folder = target.split("/")[0]
            if folder == "upgrade":
                if target_folder != "upgrade" and target not in UPGRADER_MAY_USE:
                    yield rel, target, "the upgraders share only the records and the codec"
            elif target_folder == "upgrade":
                yield rel, target, "the main program links nothing of the upgraders"
            elif target_folder in RANK and RANK[target_folder] > RANK[folder]:
                yield rel, target, f"{folder}/ is below {target_folder}/"


def main(argv):
    root = argv[1] if len(argv) > 1 else pathlib.Path(__file__).resolve().parents[2]
    found = list(faults(root))
    for rel, target, reason in found:
        print(f'{rel}: includes "{target}": {reason}')
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
