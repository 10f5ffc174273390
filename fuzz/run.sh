#!/usr/bin/env bash
# Builds the fuzz targets with clang (build-fuzz/) and runs each for a while:
#   fuzz/run.sh [seconds] [target...]
# `seconds` is the time per target (default 5); without targets all run.
# Each target starts from its own seeds (written by the target itself) and
# keeps what it finds in build-fuzz/fuzz-corpus/<target>, so later runs go on
# from there. Exits 1 when a target crashes, leaks, times out on an input or
# runs out of memory; the input is saved as build-fuzz/fuzz-artifacts/<target>-*
# and the end of the target's report is printed.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-5}
shift || true
build=build-fuzz
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))

if ! command -v clang++ >/dev/null; then
  echo "fuzz/run.sh: clang++ is needed (apt-get install clang libclang-rt-dev)" >&2
  exit 1
fi
CC=clang CXX=clang++ cmake -S . -B "$build" -DBRINDLE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  >/dev/null
cmake --build "$build" -j "$jobs" --target fuzz_targets

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in "$build"/fuzz/fuzz_*; do
    [ -x "$t" ] && targets+=("$(basename "$t")")
  done
fi

corpus=$build/fuzz-corpus
artifacts=$build/fuzz-artifacts
mkdir -p "$artifacts"
failed=()
for t in "${targets[@]}"; do
  bin=$build/fuzz/$t
  seeds=$corpus/seeds/$t
  rm -rf "$seeds"
  "$bin" --write-seeds "$seeds" >/dev/null
  mkdir -p "$corpus/$t"
  log=$build/fuzz-$t.log
  # -timeout: one input may take at most 10 s; -rss_limit_mb: memory cap.
  if "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$artifacts/$t-" -print_final_stats=1 \
       "$corpus/$t" "$seeds" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "$t: ${runs:-?} inputs in ${seconds}s, no fault"
  else
    echo "$t: FAULT (report in $log)"
    tail -n 40 "$log"
    failed+=("$t")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets with faults: ${failed[*]}" >&2
  exit 1
fi
