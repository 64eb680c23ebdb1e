#!/usr/bin/env bash
# Runs the recording store's power-cut check by hand, longer than ctest does: the store records while
# its file calls are recorded, then starts on the files as a power cut at each of many points would
# leave them. Usage: scripts/store-powercut.sh [points] [seeds]  (defaults: 2000 points, 5 seeds).
# Builds the asan preset's harness; a failure names the cut point and keeps its folder.
set -euo pipefail
cd "$(dirname "$0")/.."
points=${1:-2000}
seeds=${2:-5}
cmake --preset asan >/dev/null
cmake --build --preset asan --target vorelt_store_powercut
export LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for seed in $(seq 1 "$seeds"); do
    build/asan/src/store/vorelt_store_powercut --points "$points" --frames 800 --seed "$seed"
done
