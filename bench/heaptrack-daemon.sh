#!/bin/sh
# Runs the release daemon under heaptrack's allocation tracer, for the recording benchmark's
# --daemon option: the daemon keeps this process (exec), so the benchmark's CPU and memory samples
# and its stop signal reach the daemon itself. The trace goes to $HEAPTRACK_OUT (default
# /tmp/voreltd-heaptrack), written as zstd-compressed heaptrack data by heaptrack's interpreter
# reading a FIFO beside it; read it afterwards with
#   heaptrack_print --print-peaks 1 --print-allocators 0 --print-leaks 0 FILE.zst
# The tracer slows every allocation, so the daemon's CPU figures of such a run do not count.
set -eu
daemon="$(dirname "$(readlink -f "$0")")/../build/release/apps/voreltd/voreltd"
interpret=/usr/lib/heaptrack/libexec/heaptrack_interpret
preload=/usr/lib/heaptrack/libheaptrack_preload.so
out="${HEAPTRACK_OUT:-/tmp/voreltd-heaptrack}"
fifo="$out.$$.fifo"
rm -f "$fifo"
mkfifo -m 600 "$fifo"
("$interpret" <"$fifo" | zstd -q -c >"$out.$$.zst"; rm -f "$fifo") &
LD_PRELOAD="$preload" DUMP_HEAPTRACK_OUTPUT="$fifo" exec "$daemon" "$@"
