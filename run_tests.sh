#!/usr/bin/env bash
# Builds brindle twice (plain, and with the address and undefined-behaviour
# sanitizers), runs the unit tests in both builds, then the whole-program tests
# (real pseudo-terminal, terminal emulator, crashmail) against the plain build,
# and last every fuzz target for a few seconds (fuzz/run.sh, clang).
# The whole-program tests run on their own, after the unit tests, because they
# wait on a terminal's timing and must not compete with a parallel test run.
# Without GoogleTest the build leaves the tests out; ctest then finds none and
# says so instead of passing.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)
for variant in build-asan build; do
  flags=(-DBUILD_TESTING=ON)
  [ "$variant" = build-asan ] && flags+=(-DBRINDLE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
  cmake -S . -B "$variant" "${flags[@]}" >/dev/null
  cmake --build "$variant" -j "$jobs"
  (cd "$variant" && ctest --output-on-failure --no-tests=error -j "$jobs" -E program_tests)
done
(cd build && ctest --output-on-failure --no-tests=error -R program_tests)
fuzz/run.sh
