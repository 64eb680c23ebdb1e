#!/usr/bin/env bash
# The ONVIF device's answers beside the web server's static file, in one run of one daemon: wrk with
# 20 connections for 30 s (VORELT_BENCH_SECONDS) posting GetProfiles (two cameras listed) and
# PullMessages of a pull point, and fetching /favicon.ico. For each it prints requests/s, the p99
# latency and the daemon's CPU time per request, with the ratio of each ONVIF answer's CPU per request
# to the static file's (goal <= 3) and its p99 (goal < 50 ms). The ONVIF device asks no login here
# ("requireauth" 0), so the figures are those of the answers themselves. The daemon is the release
# build unless VORELT_BENCH_DAEMON names another; it runs on loopback as the user "vorelt" when
# started by root.
set -euo pipefail
cd "$(dirname "$0")/.."

daemon="${VORELT_BENCH_DAEMON:-$PWD/build/release/apps/voreltd/voreltd}"
if [ -z "${VORELT_BENCH_DAEMON:-}" ]; then
    cmake --build --preset release --target voreltd vorelt_resource_files
fi
seconds="${VORELT_BENCH_SECONDS:-30}"
command -v wrk >/dev/null || { echo "wrk is missing: run scripts/install-deps.sh" >&2; exit 1; }

work="$(mktemp -d)"
chmod 755 "$work"
daemon_pid=""
cleanup() {
    [ -n "$daemon_pid" ] && kill -TERM "$daemon_pid" 2>/dev/null && wait "$daemon_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
mkdir -p "$work/home/.vorelt" "$work/home/capture"
server=c0000000-0000-4000-8000-0000000000c1
onvif=c0000000-0000-4000-8000-0000000000c2
{
    echo "adddevice httpserver $server"
    echo "set device $server port int $port"
    echo "adddevice onvifdevice $onvif"
    echo "set device $onvif requireauth int 0"
    echo "set device $onvif discoverable int 0"
    # Two cameras that are listed whether or not they deliver pictures.
    for camera in c0000000-0000-4000-8000-0000000000c3 c0000000-0000-4000-8000-0000000000c4; do
        echo "adddevice rtsp $camera"
        echo "set camera $camera host string 127.0.0.1"
    done
} >"$work/home/.vorelt/dvr.conf"
if [ "$(id -u)" -eq 0 ]; then
    chown -R vorelt:vorelt "$work/home"
    (cd "$work/home" && exec setpriv --reuid=vorelt --regid=vorelt --init-groups env HOME="$work/home" \
        "$daemon" --disable-watchdog --captureroot="$work/home/capture" >"$work/daemon.out" 2>&1) &
else
    (cd "$work/home" && exec env HOME="$work/home" "$daemon" --disable-watchdog \
        --captureroot="$work/home/capture" >"$work/daemon.out" 2>&1) &
fi
daemon_pid=$!
for _ in $(seq 300); do
    curl -s -o /dev/null "http://127.0.0.1:$port/favicon.ico" 2>/dev/null && break
    sleep 0.2
done
# The daemon process itself (the wrapper's child when started through setpriv).
daemon_process="$(pgrep -P "$daemon_pid" -n || echo "$daemon_pid")"
[ -r "/proc/$daemon_process/stat" ] || daemon_process="$daemon_pid"

envelope() {
    echo "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:a=\"http://www.w3.org/2005/08/addressing\"><s:Header>$1</s:Header><s:Body>$2</s:Body></s:Envelope>"
}
profiles="$(envelope "" '<GetProfiles xmlns="http://www.onvif.org/ver10/media/wsdl"/>')"
created="$(curl -s --data-binary "$(envelope "" '<CreatePullPointSubscription xmlns="http://www.onvif.org/ver10/events/wsdl"><InitialTerminationTime>PT1H</InitialTerminationTime></CreatePullPointSubscription>')" \
    -H 'Content-Type: application/soap+xml' "http://127.0.0.1:$port/onvif/event_service")"
pull_point="$(sed -n 's/.*<wsa:Address>\([^<]*pull_point?id=[0-9a-f]*\)<.*/\1/p' <<<"$created")"
[ -n "$pull_point" ] || { echo "no pull point: $created" >&2; exit 1; }
pull="$(envelope "<a:To>$pull_point</a:To>" '<PullMessages xmlns="http://www.onvif.org/ver10/events/wsdl"><Timeout>PT1S</Timeout><MessageLimit>10</MessageLimit></PullMessages>')"

# A wrk script that posts the body in the file given.
post_script() {
    local body="$1" script="$2"
    python3 - "$body" "$script" <<'PY'
import json, sys
body, script = sys.argv[1], sys.argv[2]
with open(script, "w") as out:
    out.write("wrk.method = \"POST\"\nwrk.headers[\"Content-Type\"] = \"application/soap+xml\"\n")
    out.write("wrk.body = " + json.dumps(body) + "\n")
PY
}
post_script "$profiles" "$work/profiles.lua"
post_script "$pull" "$work/pull.lua"

cpu_ticks() {
    awk '{print $14 + $15}' "/proc/$daemon_process/stat"
}

# Requests, p99 in ms and CPU ms per request of one wrk run.
measure() {
    local url="$1" script="${2:-}" before after output
    before="$(cpu_ticks)"
    if [ -n "$script" ]; then
        output="$(wrk -t2 -c20 -d"${seconds}s" --latency -s "$script" "$url" 2>&1)"
    else
        output="$(wrk -t2 -c20 -d"${seconds}s" --latency "$url" 2>&1)"
    fi
    after="$(cpu_ticks)"
    echo "$output" >&2
    grep -q "Non-2xx" <<<"$output" && echo "$url: some answers were not 200" >&2
    python3 - "$output" "$before" "$after" "$(getconf CLK_TCK)" <<'PY'
import re, sys
output, before, after, tick = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
requests = int(re.search(r"(\d+) requests in", output).group(1))
value, unit = re.search(r"\n\s*99%\s+([\d.]+)(us|ms|s)", output).groups()
p99 = float(value) * {"us": 0.001, "ms": 1.0, "s": 1000.0}[unit]
cpu = (after - before) * 1000.0 / tick / max(requests, 1)
print(requests, p99, cpu)
PY
}

read -r static_requests static_p99 static_cpu <<<"$(measure "http://127.0.0.1:$port/favicon.ico")"
read -r profile_requests profile_p99 profile_cpu <<<"$(measure "http://127.0.0.1:$port/onvif/media_service" "$work/profiles.lua")"
read -r pull_requests pull_p99 pull_cpu <<<"$(measure "http://127.0.0.1:$port/onvif/event_service" "$work/pull.lua")"
python3 - "$seconds" "$static_requests" "$static_p99" "$static_cpu" "$profile_requests" "$profile_p99" "$profile_cpu" \
    "$pull_requests" "$pull_p99" "$pull_cpu" <<'PY'
import sys
seconds = float(sys.argv[1])
static = tuple(map(float, sys.argv[2:5]))
for name, figures in (("GetProfiles", sys.argv[5:8]), ("PullMessages", sys.argv[8:11])):
    requests, p99, cpu = map(float, figures)
    ratio = cpu / static[2] if static[2] else 0.0
    print(f"{name}: {requests / seconds:.0f} req/s p99 {p99:.2f} ms (goal < 50) CPU {cpu:.3f} ms/request; "
          f"static file {static[0] / seconds:.0f} req/s p99 {static[1]:.2f} ms CPU {static[2]:.3f} ms/request; "
          f"CPU ratio {ratio:.2f} (goal <= 3)")
PY
