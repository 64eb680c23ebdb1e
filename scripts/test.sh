#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the sanitizer build and runs ctest on it (which
# also replays every fuzzing harness's kept inputs), then runs the threaded areas' tests (label
# "tsan") again under the thread sanitizer. With FUZZ_SECONDS set, it then also builds the fuzz
# preset and fuzzes every parser of outside input that many seconds (scripts/fuzz-ci.sh).
# Extra arguments go to the first ctest run (for example: -L unit, -R text).
#
# The tests spend most of their time waiting (for daemons, peers, time-outs), so ctest runs three
# per processor (at least the processor count, up to 16 where there are fewer), and the thread
# sanitizer's build runs at the lowest priority while the first tests run, taking the processor
# time they leave.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
test_jobs=$((jobs * 3))
if [ "$test_jobs" -gt 16 ]; then
    test_jobs=$((jobs > 16 ? jobs : 16))
fi
cmake --preset asan >/dev/null
cmake --build --preset asan
cmake --preset tsan >/dev/null
tsan_log=build/tsan/build-while-testing.log
# Job control on for it: its own process group, killed if the tests fail, in this session (see .ci/run).
set -m
nice -n 19 cmake --build --preset tsan --target vorelt_tsan_tests >"$tsan_log" 2>&1 &
tsan_build=$!
set +m
trap 'kill -- -"$tsan_build" 2>/dev/null || true' EXIT
ctest --preset asan --parallel "$test_jobs" "$@"
if ! wait "$tsan_build"; then
    cat "$tsan_log"
    exit 1
fi
trap - EXIT
tail -n 1 "$tsan_log"
ctest --preset tsan --parallel "$test_jobs" -L tsan
if [ -n "${FUZZ_SECONDS:-}" ]; then
    scripts/fuzz-ci.sh
fi
