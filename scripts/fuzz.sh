#!/usr/bin/env bash
# Runs one fuzzing harness for a while: scripts/fuzz.sh NAME SECONDS [libFuzzer options...]
# Builds the fuzz preset, then fuzzes fuzz_NAME starting from its seed corpus (fuzz/corpus/NAME, and
# the seeds fuzz/NAME.seeds.sh makes in build/fuzz/seeds/NAME where the harness has that script),
# growing a working corpus in build/fuzz/corpus/NAME. A crashing input is written to
# build/fuzz/artifacts/NAME/ and printed in hex; keep it under fuzz/regressions/NAME/ once the fault
# is mended. Exit status 0 when the run ended without a finding.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
    echo "usage: $0 NAME SECONDS [libFuzzer options...]" >&2
    exit 2
fi
name=$1
seconds=$2
shift 2
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "fuzz_$name" >/dev/null
harness="build/fuzz/fuzzers/fuzz_$name"
corpus="build/fuzz/corpus/$name"
artifacts="build/fuzz/artifacts/$name"
seeds="build/fuzz/seeds/$name"
mkdir -p "$corpus" "$artifacts" "$seeds" "fuzz/corpus/$name"
if [ -x "fuzz/$name.seeds.sh" ]; then
    "fuzz/$name.seeds.sh" "$seeds"
fi
status=0
"$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$@" "$corpus" "fuzz/corpus/$name" "$seeds" || status=$?
if [ "$status" -ne 0 ]; then
    for input in "$artifacts"/*; do
        [ -f "$input" ] || continue
        echo "finding: $input"
        od -An -tx1 -v "$input" | head -c 4000
    done
fi
exit "$status"
