#!/usr/bin/env bash
# Builds brindle and starts it in the demo directory (demo/), which holds a
# ready configuration and database. Arguments are passed on to brindle.
set -euo pipefail
cd "$(dirname "$0")"
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target brindle >/dev/null
cd demo
exec ../build/brindle "$@"
