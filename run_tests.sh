#!/usr/bin/env bash
# Builds brindle twice (plain, and with the address and undefined-behaviour
# sanitizers) and runs every test in both builds.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)
for variant in build build-asan; do
  flags=()
  [ "$variant" = build-asan ] && flags=(-DBRINDLE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
  cmake -S . -B "$variant" "${flags[@]}" >/dev/null
  cmake --build "$variant" -j "$jobs"
  (cd "$variant" && ctest --output-on-failure -j "$jobs")
done
