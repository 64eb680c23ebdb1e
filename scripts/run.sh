#!/usr/bin/env bash
# Builds and starts the recorder daemon in the foreground. Extra arguments go to the daemon.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target voreltd
daemon="$PWD/build/release/apps/voreltd/voreltd"
if [ "$(id -u)" -eq 0 ]; then
    # The daemon does not run as root: it runs as the unprivileged user with a home of its own.
    home="$PWD/build/run-home"
    mkdir -p "$home"
    chown vorelt:vorelt "$home"
    cd "$home"
    exec runuser -u vorelt -- env HOME="$home" "$daemon" "$@"
fi
exec "$daemon" "$@"
