#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the sanitizer build and runs ctest on it (which
# also replays every fuzzing harness's kept inputs), then runs the threaded areas' tests (label
# "tsan") again under the thread sanitizer. With FUZZ_SECONDS set, it then also builds the fuzz
# preset and fuzzes every parser of outside input that many seconds (scripts/fuzz-ci.sh).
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
if [ -n "${FUZZ_SECONDS:-}" ]; then
    scripts/fuzz-ci.sh
fi
