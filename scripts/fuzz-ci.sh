#!/usr/bin/env bash
# The fuzz step of CI: builds the fuzz preset, runs every harness briefly (FUZZ_SECONDS each, 10 by
# default, two at a time), then replays each harness's seed corpus (fuzz/corpus/NAME, and the seeds
# that fuzz/NAME.seeds.sh makes at run time where a harness has one) and kept crashing inputs
# (fuzz/regressions/NAME). Fails on the first finding and prints the input in hex.
# Working corpora and findings go to build/fuzz/ci/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-10}
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j 2

work=build/fuzz/ci
rm -rf "$work"
mkdir -p "$work"
names=()
for source in fuzz/*.cpp; do
    names+=("$(basename "$source" .cpp)")
done

# Prints each finding of a harness in hex.
report() {
    local name=$1
    for input in "$work/$name/artifacts"/*; do
        [ -f "$input" ] || continue
        echo "fuzz_$name: finding $input, bytes in hex:"
        od -An -tx1 -v "$input"
    done
}

run() {
    local name=$1
    mkdir -p "$work/$name/corpus" "$work/$name/artifacts" "$work/$name/seeds" "fuzz/corpus/$name"
    if [ -x "fuzz/$name.seeds.sh" ]; then
        "fuzz/$name.seeds.sh" "$work/$name/seeds"
    fi
    # A harness may widen its limits in fuzz/NAME.limits (libFuzzer options, one line): the decoders
    # take frames that declare pictures of up to 16384 x 16384 pixels, which take a minute under the
    # sanitizer.
    local limits=(-timeout=10 -rss_limit_mb=2048)
    if [ -f "fuzz/$name.limits" ]; then
        read -r -a limits <"fuzz/$name.limits"
    fi
    if ! build/fuzz/fuzzers/fuzz_"$name" -max_total_time="$seconds" "${limits[@]}" \
        -artifact_prefix="$work/$name/artifacts/" "$work/$name/corpus" "fuzz/corpus/$name" "$work/$name/seeds" \
        >"$work/$name/log" 2>&1; then
        tail -n 40 "$work/$name/log"
        report "$name"
        return 1
    fi
    grep -h '^Done' "$work/$name/log" | sed "s/^/fuzz_$name: /"
}

failed=0
for ((i = 0; i < ${#names[@]}; i += 2)); do
    run "${names[i]}" &
    first=$!
    second=
    if ((i + 1 < ${#names[@]})); then
        run "${names[i + 1]}" &
        second=$!
    fi
    wait "$first" || failed=1
    if [ -n "$second" ]; then
        wait "$second" || failed=1
    fi
done

# Replays the seeds and every input that once crashed: each must now run clean.
for name in "${names[@]}"; do
    inputs=()
    for folder in "fuzz/corpus/$name" "$work/$name/seeds" "fuzz/regressions/$name"; do
        for input in "$folder"/*; do
            [ -f "$input" ] && inputs+=("$input")
        done
    done
    [ "${#inputs[@]}" -gt 0 ] || continue
    for input in "${inputs[@]}"; do
        if ! build/fuzz/fuzzers/fuzz_"$name" "$input" >"$work/$name/replay.log" 2>&1; then
            tail -n 40 "$work/$name/replay.log"
            echo "fuzz_$name: $input fails, bytes in hex:"
            od -An -tx1 -v "$input"
            failed=1
        fi
    done
    echo "fuzz_$name: replayed ${#inputs[@]} inputs"
done
exit "$failed"
