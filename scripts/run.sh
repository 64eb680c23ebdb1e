#!/usr/bin/env bash
# Builds the recorder daemon with its signed resource files and starts it in the foreground in the
# local folder build/run-home (its home: settings, log file, heartbeat), as an unprivileged user: as
# "vorelt" when started by root, with its recording spaces in build/run-home/capture. Beside it runs a
# demo camera: the loopback RTSP test source (H.264 with PCMU audio, Digest login demo/demo) on
# 127.0.0.1, port $VORELT_DEMO_PORT (8555 when unset; 8554 is the recorder's own RTSP server). On the
# first start the home gets a settings file that adds this camera as a generic RTSP camera with its
# audio, recorded by motion detection (the test picture always moves, so every frame is kept) into the
# recording space "a" (1 GiB), and the recorder's RTSP server on 8554; later starts keep the settings
# the daemon saved, with the demo camera moved to the port of this start (so a home of an earlier run,
# whose camera was on 8554, moves it off the server's port) and an RTSP server added when it has none.
# A home whose settings add no user gets an administrator "admin" with a random password, printed once
# and kept owner-only in build/run-home/first-login.txt (scripts/first-login.sh). The daemon prints
# what it serves once it has started; its log is build/run-home/Vorelt/vorelt.log. The daemon starts
# without the external watchdog program, which this project does not ship. Extra
# arguments go to the daemon. Stop it with Ctrl-C (exit status 1) or SIGTERM; the demo camera
# stops with it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target voreltd vorelt_resource_files
daemon="$PWD/build/release/apps/voreltd/voreltd"
source_script="$PWD/src/network/tests/data/rtsp_source.py"
home="$PWD/build/run-home"
port="${VORELT_DEMO_PORT:-8555}"
rtsp_port=8554
if [ "$port" = "$rtsp_port" ]; then
    echo "The demo camera cannot take port $rtsp_port, the recorder's RTSP server's: choose another VORELT_DEMO_PORT" >&2
    exit 1
fi
mkdir -p "$home/capture/a" "$home/.vorelt"

scripts/demo-settings.sh "$home/.vorelt/dvr.conf" "$port" "$rtsp_port"
# The first start of the run home makes its administrator with a random password, shown once.
scripts/first-login.sh "$home/.vorelt/dvr.conf" "$home/first-login.txt" "http://127.0.0.1:8080/"

# The demo camera, stopped with the daemon; Debian's own python3 has the GStreamer bindings.
/usr/bin/python3 "$source_script" --auth digest --port "$port" --user demo --password demo \
    --lifetime 31536000 >"$home/demo-camera.port" &
source_pid=$!
trap 'kill "$source_pid" 2>/dev/null || true; wait "$source_pid" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    [ -s "$home/demo-camera.port" ] && break
    kill -0 "$source_pid" 2>/dev/null || break
    sleep 0.2
done
if [ "$(head -n1 "$home/demo-camera.port" 2>/dev/null)" != "$port" ]; then
    echo "The demo camera did not start on 127.0.0.1:$port: $(cat "$home/demo-camera.port" 2>/dev/null)" >&2
    exit 1
fi
echo "Demo camera: rtsp://127.0.0.1:$port/h264 (user demo, password demo)"
echo "The demo camera on the recorder's RTSP server: rtsp://127.0.0.1:$rtsp_port/d0000000-0000-4000-8000-00000000de70 (a login of the recorder's users)"

cd "$home"
# The daemon ends with status 72 when a user asks for a restart (the system menu's Restart): it is
# started again at once. Ctrl-C and SIGTERM reach the daemon, which stops; the script then ends with
# its exit status.
restart_status=72
stopping=0
trap 'stopping=1; kill -TERM "$daemon_pid" 2>/dev/null || true' TERM INT
while :; do
    if [ "$(id -u)" -eq 0 ]; then
        # The daemon does not run as root: it runs as the unprivileged user with this home of its own.
        chown -R vorelt:vorelt "$home"
        setpriv --reuid=vorelt --regid=vorelt --init-groups env HOME="$home" "$daemon" --disable-watchdog \
            --captureroot="$home/capture" "$@" &
    else
        env HOME="$home" "$daemon" --disable-watchdog --captureroot="$home/capture" "$@" &
    fi
    daemon_pid=$!
    status=0
    while kill -0 "$daemon_pid" 2>/dev/null; do
        wait "$daemon_pid" || true
    done
    wait "$daemon_pid" || status=$?
    if [ "$status" -ne "$restart_status" ] || [ "$stopping" -eq 1 ]; then
        exit "$status"
    fi
    echo "The recorder restarts, as a user asked."
done
