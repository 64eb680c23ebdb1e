#!/usr/bin/env bash
# The shares of a test program (VORELT_TEST_SHARD=k/n): together they run each test exactly once,
# none is empty, and a malformed share ends the run with status 2 instead of running all or none.
# Argument: a test program with more tests than shares.
set -uo pipefail
program="$1"
listed() { # the tests one run ran, one "suite/test" per line, sorted
    VORELT_TEST_TIMES=0 "$program" 2>&1 >/dev/null | sed -n 's/^test time: *[0-9.]* s  //p' | sort
}
all=$(VORELT_TEST_SHARD= listed)
[ "$(printf '%s\n' "$all" | wc -l)" -ge 3 ] || { echo "too few tests in $program"; exit 1; }
together=""
for k in 1 2 3; do
    share=$(VORELT_TEST_SHARD=$k/3 listed)
    [ -n "$share" ] || { echo "share $k/3 ran nothing"; exit 1; }
    together+="$share"$'\n'
done
if [ "$(printf '%s' "$together" | sort)" != "$all" ]; then
    echo "the shares together did not run each test once:"
    diff <(printf '%s\n' "$all") <(printf '%s' "$together" | sort)
    exit 1
fi
for bad in 0/3 4/3 3 x/y 1/0 1/3x; do
    VORELT_TEST_SHARD=$bad "$program" >/dev/null 2>&1
    status=$?
    [ "$status" = 2 ] || { echo "VORELT_TEST_SHARD=$bad gave status $status, not 2"; exit 1; }
done
echo "shares: $(printf '%s\n' "$all" | wc -l) tests in 3 shares, each once"
