#!/usr/bin/env bash
# The web server's throughput beside nginx: wrk -t2 -c40 -d10s --latency on /favicon.ico from the
# daemon and from nginx-light (one worker) serving the same file, in the same run, over HTTP and
# HTTPS. Prints both results, the ratio of requests/s (goal >= 0.5) and of the p99 latencies (goal
# <= 2). The daemon is the release build unless VORELT_BENCH_DAEMON names another; it runs on loopback
# as the user "vorelt" when started by root.
set -euo pipefail
cd "$(dirname "$0")/.."

daemon="${VORELT_BENCH_DAEMON:-$PWD/build/release/apps/voreltd/voreltd}"
if [ -z "${VORELT_BENCH_DAEMON:-}" ]; then
    cmake --build --preset release --target voreltd vorelt_resource_files
fi
icon="$(dirname "$daemon")/../resources/icons/dvr.ico"
for tool in wrk nginx openssl; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
done

work="$(mktemp -d)"
# The daemon's user and nginx's workers read below it.
chmod 755 "$work"
daemon_pid=""
nginx_pid=""
cleanup() {
    [ -n "$daemon_pid" ] && kill -TERM "$daemon_pid" 2>/dev/null && wait "$daemon_pid" 2>/dev/null || true
    [ -n "$nginx_pid" ] && kill -TERM "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
http_port="$(free_port)"
https_port="$(free_port)"
nginx_port="$(free_port)"
nginx_ssl_port="$(free_port)"

# The daemon: its web server on both protocols, nothing else.
mkdir -p "$work/home/.vorelt" "$work/home/capture" "$work/nginx/html"
server=c0000000-0000-4000-8000-0000000000b1
cat >"$work/home/.vorelt/dvr.conf" <<CONF
adddevice httpserver $server
set device $server protocols int 3
set device $server port int $http_port
set device $server sslport int $https_port
CONF
if [ "$(id -u)" -eq 0 ]; then
    chown -R vorelt:vorelt "$work/home"
    (cd "$work/home" && exec setpriv --reuid=vorelt --regid=vorelt --init-groups env HOME="$work/home" \
        "$daemon" --disable-watchdog --captureroot="$work/home/capture" >"$work/daemon.out" 2>&1) &
else
    (cd "$work/home" && exec env HOME="$work/home" "$daemon" --disable-watchdog \
        --captureroot="$work/home/capture" >"$work/daemon.out" 2>&1) &
fi
daemon_pid=$!

# nginx with one worker serving the same icon, over HTTP and HTTPS with a certificate of its own.
cp "$icon" "$work/nginx/html/favicon.ico"
chmod 644 "$work/nginx/html/favicon.ico"
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost -keyout "$work/nginx/key.pem" \
    -out "$work/nginx/cert.pem" 2>/dev/null
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes 1;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
    access_log off;
    client_body_temp_path $work/nginx/tmp;
    types { image/x-icon ico; }
    server {
        listen 127.0.0.1:$nginx_port;
        listen 127.0.0.1:$nginx_ssl_port ssl;
        ssl_certificate $work/nginx/cert.pem;
        ssl_certificate_key $work/nginx/key.pem;
        root $work/nginx/html;
    }
}
CONF
nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" &
nginx_pid=$!

for port in "$http_port" "$https_port" "$nginx_port" "$nginx_ssl_port"; do
    for _ in $(seq 300); do
        curl -sk -o /dev/null "http://127.0.0.1:$port/favicon.ico" 2>/dev/null && break
        curl -sk -o /dev/null "https://127.0.0.1:$port/favicon.ico" 2>/dev/null && break
        sleep 0.2
    done
done

# Requests/s and p99 latency in ms of one wrk run.
measure() {
    local output
    output="$(wrk -t2 -c40 -d10s --latency "$1" 2>&1)"
    echo "$output" >&2
    local rps p99
    if grep -q "Non-2xx" <<<"$output"; then
        echo "$1: some answers were not 200" >&2
    fi
    rps="$(awk '/^Requests\/sec:/ {print $2}' <<<"$output")"
    p99="$(awk '$1 == "99%" {v=$2; if (v ~ /us$/) {sub(/us$/, "", v); v/=1000} else if (v ~ /ms$/) {sub(/ms$/, "", v)} else if (v ~ /s$/) {sub(/s$/, "", v); v*=1000}; print v}' <<<"$output")"
    echo "${rps:-0} ${p99:-0}"
}

report() {
    local name="$1" ours="$2" theirs="$3"
    read -r our_rps our_p99 <<<"$ours"
    read -r their_rps their_p99 <<<"$theirs"
    python3 - "$name" "$our_rps" "$our_p99" "$their_rps" "$their_p99" <<'PY'
import sys
name, our_rps, our_p99, their_rps, their_p99 = sys.argv[1], *map(float, sys.argv[2:])
ratio = our_rps / their_rps if their_rps else 0.0
latency = our_p99 / their_p99 if their_p99 else 0.0
print(f"{name}: daemon {our_rps:.0f} req/s p99 {our_p99:.2f} ms; nginx {their_rps:.0f} req/s p99 "
      f"{their_p99:.2f} ms; requests ratio {ratio:.2f} (goal >= 0.5), p99 ratio {latency:.2f} (goal <= 2)")
PY
}

report HTTP "$(measure "http://127.0.0.1:$http_port/favicon.ico")" "$(measure "http://127.0.0.1:$nginx_port/favicon.ico")"
report HTTPS "$(measure "https://127.0.0.1:$https_port/favicon.ico")" \
    "$(measure "https://127.0.0.1:$nginx_ssl_port/favicon.ico")"
