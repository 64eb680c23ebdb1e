#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the sanitizer build and runs ctest on it, then
# runs the threaded areas' tests (label "tsan") again under the thread sanitizer, then fuzzes every
# parser of outside input briefly and replays the kept inputs (scripts/fuzz-ci.sh).
# Extra arguments go to the first ctest run (for example: -L unit, -R text).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan --parallel "$jobs" "$@"
cmake --preset tsan >/dev/null
cmake --build --preset tsan --target vorelt_tsan_tests
ctest --preset tsan --parallel "$jobs" -L tsan
scripts/fuzz-ci.sh
