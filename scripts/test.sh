#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the sanitizer build, runs ctest.
# Extra arguments go to ctest (for example: -L unit, -R text).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset asan >/dev/null
cmake --build --preset asan
jobs=$(nproc)
ctest --preset asan --parallel "$jobs" "$@"
