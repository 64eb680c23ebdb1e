#!/usr/bin/env bash
# Builds the optimised build and runs the benchmarks (all, or those whose names are given), each
# printing its figures beside a baseline measured in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
for bench in build/release/bench/bench_*; do
    name=${bench##*/bench_}
    if [ "$#" -gt 0 ] && [[ ! " $* " == *" $name "* ]]; then
        continue
    fi
    echo "== $name"
    "$bench"
done
