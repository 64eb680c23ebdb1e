#!/usr/bin/env bash
# Replays the kept inputs of one harness through its replay build (fuzz/replay_main.cpp): the seed
# corpus fuzz/corpus/NAME, the seeds that fuzz/NAME.seeds.sh makes at run time where the harness has
# one, and the inputs that once crashed (fuzz/regressions/NAME). Run by ctest in the sanitizer build.
# Usage: scripts/fuzz-replay.sh NAME EXECUTABLE
set -euo pipefail
name=$1
exe=$2
root="$(cd "$(dirname "$0")/.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
inputs=()
for folder in "$root/fuzz/corpus/$name" "$root/fuzz/regressions/$name"; do
    [ -d "$folder" ] && inputs+=("$folder")
done
if [ -x "$root/fuzz/$name.seeds.sh" ]; then
    "$root/fuzz/$name.seeds.sh" "$work/seeds"
    inputs+=("$work/seeds")
fi
exec "$exe" "${inputs[@]}"
