#!/usr/bin/env bash
# Builds the recorder daemon with its signed resource files and starts it in the foreground with its
# built-in default configuration, in the local folder build/run-home (its home: settings, log file,
# heartbeat), as an unprivileged user: as "vorelt" when started by root, with its recording spaces
# in build/run-home/capture. Extra arguments go to the daemon (for example --disable-watchdog). Stop
# it with Ctrl-C (exit status 1) or SIGTERM.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target voreltd vorelt_resources
daemon="$PWD/build/release/apps/voreltd/voreltd"
home="$PWD/build/run-home"
mkdir -p "$home/capture"
cd "$home"
if [ "$(id -u)" -eq 0 ]; then
    # The daemon does not run as root: it runs as the unprivileged user with this home of its own.
    chown -R vorelt:vorelt "$home"
    exec runuser -u vorelt -- env HOME="$home" "$daemon" --captureroot="$home/capture" "$@"
fi
exec env HOME="$home" "$daemon" --captureroot="$home/capture" "$@"
