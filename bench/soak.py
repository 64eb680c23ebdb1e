#!/usr/bin/python3
# The soak run: the daemon records N loopback RTSP streams (the recording bench's replayed 1080p clip)
# while, all at once on loopback, RTSP players (ffmpeg) read cameras live from the daemon's RTSP
# server, multiplexer pages (WebSocket clients speaking the page's protocol, as a browser's live view
# does) take live pictures of every camera, and a client floods the recorder protocol server, the web
# server and the RTSP server before login from another loopback address (held connections and ones
# that send the start of a request and no more). An administrator logs in to the web server and the
# RTSP server once a second. A baseline phase of the same daemon with the cameras alone comes first,
# in the same run. It prints the frames lost by recording (sent by the source, not in the index) and
# by the players (sent to their stream, not received), the pages' pictures, the administrator's login
# times (p50, p99, worst) of each phase and their ratio, and the daemon's resident memory, threads and
# descriptors at the start and end of each phase. It is run by hand, never by CI.
#
#   bench/soak.py [--streams 16] [--players 20] [--pages 20] [--minutes 10] [--baseline-minutes 2]
#                 [--every 30] [--settle 20] [--no-flood] [--daemon-cpus 0-1] [--source-cpus 0-1]
#                 [--client-cpus 2-3] [--data DIR] [--daemon FILE] [--mode record|motion]
#                 [--sanitizer-options TEXT]
#
# A try run: --minutes 2 --baseline-minutes 0.5. Build and run as for bench/recording_bench.py
# (release build, as root, the system's python3 with the GStreamer bindings and python3-websockets).
# A sanitizer build may be given as --daemon; it then runs with --sanitizer-options (a small
# quarantine by default, so that its resident memory is the daemon's own).
import argparse
import asyncio
import base64
import hashlib
import json
import math
import multiprocessing
import os
import shutil
import socket
import stat
import subprocess
import sys
import threading
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import recording_bench as bench  # noqa: E402

ADMIN = "alice"
PASSWORD = "Op3n-Sesame"
FLOOD_ADDRESS = "127.0.0.2"
FLOOD_HELD = 200
# How long a player may take to receive its first frames before the next one starts (s).
PLAYER_START_WAIT = 15


def count_entries(folder):
    try:
        return len(os.listdir(folder))
    except OSError:
        return 0


def sample(pid):
    return {"time": time.monotonic(),
            "rss_kib": bench.proc_field(pid, "status", "VmRSS"),
            "threads": bench.proc_field(pid, "status", "Threads"),
            "fds": count_entries("/proc/%d/fd" % pid),
            "cpu": bench.cpu_seconds(pid)}


def error_lines(log_file):
    lines = []
    for line in bench.read_text(log_file).splitlines():
        lowered = line.lower()
        if "error" in lowered or "fatal" in lowered or "assert" in lowered:
            lines.append(line)
    return lines


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def percentile(values, share):
    if not values:
        return float("nan")
    ordered = sorted(values)
    return ordered[max(0, math.ceil(share * len(ordered)) - 1)]


# The administrator's logins, timed in ms; None for one that failed.

def web_login(port):
    request = urllib.request.Request("http://127.0.0.1:%d/statistics" % port, headers={
        "Authorization": "Basic " + base64.b64encode(("%s:%s" % (ADMIN, PASSWORD)).encode()).decode()})
    started = time.monotonic()
    try:
        with urllib.request.urlopen(request, timeout=30) as answer:
            answer.read()
            ok = answer.status == 200
    except OSError:
        ok = False
    return (time.monotonic() - started) * 1000 if ok else None


def rtsp_exchange(connection, request):
    connection.sendall(request.encode())
    answer = b""
    while b"\r\n\r\n" not in answer:
        data = connection.recv(4096)
        if not data:
            break
        answer += data
    head = answer.split(b"\r\n\r\n", 1)[0].decode(errors="replace")
    length = 0
    for line in head.split("\r\n"):
        if line.lower().startswith("content-length:"):
            length = int(line.split(":", 1)[1])
    body = answer.split(b"\r\n\r\n", 1)[1] if b"\r\n\r\n" in answer else b""
    while len(body) < length:
        data = connection.recv(4096)
        if not data:
            break
        body += data
    return head


def rtsp_login(port, camera):
    """A DESCRIBE answered 401 with the Digest challenge, then again with its answer: 200."""
    url = "rtsp://127.0.0.1:%d/%s" % (port, camera)
    started = time.monotonic()
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=30) as connection:
            challenge = rtsp_exchange(connection, "DESCRIBE %s RTSP/1.0\r\nCSeq: 1\r\n\r\n" % url)
            at = challenge.find('nonce="')
            if at < 0:
                return None
            nonce = challenge[at + 7:challenge.find('"', at + 7)]
            at = challenge.find('realm="')
            realm = challenge[at + 7:challenge.find('"', at + 7)] if at >= 0 else ""
            md5 = lambda text: hashlib.md5(text.encode()).hexdigest()  # noqa: E731
            response = md5(md5("%s:%s:%s" % (ADMIN, realm, PASSWORD)) + ":" + nonce + ":" + md5("DESCRIBE:" + url))
            answer = rtsp_exchange(connection, (
                "DESCRIBE %s RTSP/1.0\r\nCSeq: 2\r\nAuthorization: Digest username=\"%s\", realm=\"%s\", "
                "nonce=\"%s\", uri=\"%s\", response=\"%s\"\r\n\r\n") % (url, ADMIN, realm, nonce, url, response))
            ok = answer.startswith("RTSP/1.0 200")
    except OSError:
        ok = False
    return (time.monotonic() - started) * 1000 if ok else None


class Logins:
    """The administrator's logins once a second on a thread of their own, until stopped."""

    def __init__(self, web_port, rtsp_port, camera):
        self.times = {"web": [], "rtsp": []}
        self.failed = {"web": 0, "rtsp": 0}
        self.stopping = threading.Event()

        def run():
            while not self.stopping.is_set():
                for kind, took in (("web", web_login(web_port)), ("rtsp", rtsp_login(rtsp_port, camera))):
                    if took is None:
                        self.failed[kind] += 1
                    else:
                        self.times[kind].append(took)
                self.stopping.wait(1)
        self.thread = threading.Thread(target=run, daemon=True)
        self.thread.start()

    def stop(self):
        self.stopping.set()
        self.thread.join(60)
        return self


# Floods, each in a process of its own so that they do not slow the timed logins.

def flood(port, greeting, opened):
    held = []
    while True:
        connection = socket.socket()
        try:
            connection.bind((FLOOD_ADDRESS, 0))
            connection.connect(("127.0.0.1", port))
            if greeting:
                connection.send(greeting)
        except OSError:
            connection.close()
            time.sleep(0.001)
            continue
        held.append(connection)
        with opened.get_lock():
            opened.value += 1
        if len(held) > FLOOD_HELD:
            held.pop(0).close()


class Floods:
    def __init__(self, targets):
        self.opened = multiprocessing.Value("q", 0)
        self.processes = [multiprocessing.Process(target=flood, args=(port, greeting, self.opened), daemon=True)
                          for port, greeting in targets]
        for process in self.processes:
            process.start()

    def stop(self):
        for process in self.processes:
            process.terminate()
        for process in self.processes:
            process.join(30)
        return self.opened.value


# Multiplexer pages: the view page's WebSocket with every camera on it and its picture connection,
# counting the pictures that arrive.

async def page(port, counts, index, stop_at):
    import websockets
    headers = {"Authorization": "Basic " + base64.b64encode(("%s:%s" % (ADMIN, PASSWORD)).encode()).decode()}
    while time.monotonic() < stop_at:
        try:
            async with websockets.connect("ws://127.0.0.1:%d/webview" % port, extra_headers=headers,
                                          max_size=None) as view:
                page_id = None
                while page_id is None:
                    message = json.loads(await asyncio.wait_for(view.recv(), 30))
                    if message.get("type") == "id":
                        page_id = message["id"]
                await view.send(json.dumps({"messagetype": "view", "type": "set", "what": "allcameras"}))
                async with websockets.connect("ws://127.0.0.1:%d/webviewimages?webview=%d" % (port, page_id),
                                              extra_headers=headers, max_size=None) as images:
                    for what, arg1, arg2 in (("size", 320, 240), ("base64", False, None), ("interval", 200, None)):
                        command = {"messagetype": "view", "type": "set", "what": what, "arg1": arg1}
                        if arg2 is not None:
                            command["arg2"] = arg2
                        await images.send(json.dumps(command))
                    await images.send(json.dumps({"messagetype": "view", "type": "get", "what": "images"}))
                    drain = asyncio.ensure_future(drain_view(view))
                    try:
                        while time.monotonic() < stop_at:
                            frame = await asyncio.wait_for(images.recv(), 30)
                            if isinstance(frame, bytes):
                                counts[index] += 1
                    finally:
                        drain.cancel()
        except Exception:  # noqa: BLE001 - a page that drops or times out opens again
            await asyncio.sleep(1)


async def drain_view(view):
    while True:
        await view.recv()


def pages_process(port, pages, counts, seconds):
    async def all_pages():
        stop_at = time.monotonic() + seconds
        await asyncio.gather(*(page(port, counts, index, stop_at) for index in range(pages)))
    asyncio.run(all_pages())


# RTSP players: ffmpeg reading a camera live, its progress giving the frames received.

class Player:
    def __init__(self, url, log_path, cpus):
        self.frames = 0
        self.log = open(log_path, "w")
        self.process = subprocess.Popen(
            bench.taskset(cpus) + ["ffmpeg", "-nostdin", "-v", "warning", "-rtsp_transport", "tcp", "-i", url,
                                   "-map", "0:v", "-c", "copy", "-f", "null", "-", "-progress", "pipe:1",
                                   "-stats_period", "0.5"],
            stdout=subprocess.PIPE, stderr=self.log, text=True)
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        for line in self.process.stdout:
            if line.startswith("frame="):
                try:
                    self.frames = int(line.split("=", 1)[1])
                except ValueError:
                    pass

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


def first_line(path):
    try:
        with open(path, errors="replace") as text:
            return text.readline().strip()
    except OSError:
        return ""


def wrapped_daemon(folder, daemon, options):
    """A start script that runs the daemon with the sanitizer options (the recording bench passes the
    daemon a fixed environment)."""
    if not options:
        return daemon
    script = os.path.join(folder, "daemon.sh")
    with open(script, "w") as out:
        out.write("#!/bin/sh\nASAN_OPTIONS='%s' exec '%s' \"$@\"\n" % (options, daemon))
    os.chmod(script, os.stat(script).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
    return script


def phase_line(name, first, last):
    return "| %s | %.1f | %.1f | %d | %d | %d | %d |" % (
        name, first["rss_kib"] / 1024, last["rss_kib"] / 1024, first["threads"], last["threads"], first["fds"],
        last["fds"])


def login_line(name, logins, kind):
    times = logins.times[kind]
    return "| %s | %s | %d | %d | %.0f | %.0f | %.0f |" % (
        name, kind, len(times), logins.failed[kind], percentile(times, 0.5), percentile(times, 0.99),
        max(times) if times else float("nan"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--streams", type=int, default=16)
    parser.add_argument("--players", type=int, default=20)
    parser.add_argument("--pages", type=int, default=20)
    parser.add_argument("--minutes", type=float, default=10, help="the loaded phase")
    parser.add_argument("--baseline-minutes", type=float, default=2, help="the cameras alone, before the load")
    parser.add_argument("--every", type=float, default=30, help="seconds between samples")
    parser.add_argument("--settle", type=float, default=20,
                        help="seconds after every stream flows, and after the load starts, before measuring")
    parser.add_argument("--no-flood", action="store_true")
    parser.add_argument("--mode", default="record", choices=["record", "motion"])
    parser.add_argument("--daemon-cpus", default="")
    parser.add_argument("--source-cpus", default="")
    parser.add_argument("--client-cpus", default="", help="the players")
    parser.add_argument("--data", default=os.path.join(bench.ROOT, "build", "soak"))
    parser.add_argument("--daemon", default=bench.DAEMON)
    parser.add_argument("--sanitizer-options", default="detect_leaks=0:quarantine_size_mb=16")
    args = parser.parse_args()
    args.data = os.path.abspath(args.data)
    args.daemon = os.path.abspath(args.daemon)

    os.makedirs(args.data, exist_ok=True)
    clips = os.path.join(bench.ROOT, "build", "recording-bench")
    os.makedirs(clips, exist_ok=True)
    clip, rate = bench.encode_clip(clips)
    folder = os.path.join(args.data, "run-%d" % int(time.time()))
    os.makedirs(folder)
    os.chmod(folder, 0o755)
    baseline_seconds = int(args.baseline_minutes * 60)
    seconds = int(args.minutes * 60)
    protocol_port, web_port, rtsp_port = free_port(), free_port(), free_port()
    server, web, rtsp = ("d0000000-0000-4000-8000-00000000000%d" % n for n in (1, 2, 3))
    lines = ["adduser %s %s" % (ADMIN, PASSWORD),
             "adddevice server " + server,
             "set device %s port int %d" % (server, protocol_port),
             "set device %s broadcastonlan int 0" % server,
             "adddevice httpserver " + web,
             "set device %s protocols int 1" % web,
             "set device %s port int %d" % (web, web_port),
             "adddevice rtspserver " + rtsp,
             "set device %s port int %d" % (rtsp, rtsp_port),
             "set device %s requireauth int 1" % rtsp]
    source = bench.Source(folder, clip, args.streams, args.source_cpus)
    daemon = None
    players = []
    pages = None
    floods = None
    marks = {}
    ended_early = []
    try:
        daemon = bench.DaemonClient(folder, source, args.mode, args.daemon_cpus, baseline_seconds + seconds,
                                    wrapped_daemon(folder, args.daemon, args.sanitizer_options), extra_lines=lines)
        cameras = sorted(daemon.cameras, key=daemon.cameras.get)
        if not source.wait_all_flowing(60 + args.streams):
            bench.log("not every stream flows")
        time.sleep(args.settle)
        pid = daemon.process.pid

        bench.log("baseline: the cameras alone for %d s" % baseline_seconds)
        marks["baseline start"] = sample(pid)
        baseline = Logins(web_port, rtsp_port, cameras[0])
        time.sleep(baseline_seconds)
        baseline.stop()
        marks["baseline end"] = sample(pid)

        bench.log("load: %d players, %d pages%s for %d s" % (
            args.players, args.pages, "" if args.no_flood else ", floods", seconds))
        # The players start one after another, each once the one before has its first frames: all at
        # once from one address, on a busy machine, they would be more connections before their login
        # than the RTSP server keeps from one address, and it closes the oldest of those to make room
        # (the player then ends at once with "Invalid data found when processing input").
        for index in range(args.players):
            url = "rtsp://%s:%s@127.0.0.1:%d/%s?live=true" % (ADMIN, PASSWORD, rtsp_port,
                                                               cameras[index % len(cameras)])
            player = Player(url, os.path.join(folder, "player-%d.log" % index), args.client_cpus)
            players.append(player)
            started = time.monotonic()
            while (player.frames == 0 and player.process.poll() is None
                   and time.monotonic() - started < PLAYER_START_WAIT):
                time.sleep(0.1)
        page_counts = multiprocessing.Array("q", max(1, args.pages))
        if args.pages > 0:
            pages = multiprocessing.Process(target=pages_process,
                                            args=(web_port, args.pages, page_counts, seconds + args.settle + 60),
                                            daemon=True)
            pages.start()
        if not args.no_flood:
            floods = Floods([(port, greeting) for port, first in ((protocol_port, b"p"),
                                                                  (web_port, b"GET / HTTP/1.1\r\n"),
                                                                  (rtsp_port, b"DESCRIBE rtsp://x RTSP/1.0\r\n"))
                             for greeting in (b"", first)])
        time.sleep(args.settle)
        loaded = Logins(web_port, rtsp_port, cameras[0])
        marks["load start"] = sample(pid)
        sent_start = [frames for frames, _, _ in source.counts()]
        received_start = [player.frames for player in players]
        pictures_start = list(page_counts)
        end = time.monotonic() + seconds
        while time.monotonic() < end and daemon.process.poll() is None:
            time.sleep(min(args.every, max(0.0, end - time.monotonic())))
            last = sample(pid)
            bench.log("%5.0f s  RSS %7.1f MiB  fds %4d  threads %4d  players %s" % (
                last["time"] - marks["load start"]["time"], last["rss_kib"] / 1024, last["fds"], last["threads"],
                sum(player.frames for player in players)))
        marks["load end"] = sample(pid)
        ended_early = [index for index, player in enumerate(players) if player.process.poll() is not None]
        sent_end = [frames for frames, _, _ in source.counts()]
        received_end = [player.frames for player in players]
        pictures_end = list(page_counts)
        loaded.stop()
        opened = floods.stop() if floods is not None else 0
        floods = None
        for player in players:
            player.stop()
        if pages is not None:
            pages.terminate()
            pages.join(30)
        time.sleep(args.settle)
        marks["after the load"] = sample(pid)
        if daemon.process.poll() is not None:
            bench.log("the daemon ended early with status %s" % daemon.process.returncode)
    finally:
        if floods is not None:
            floods.stop()
        for player in players:
            player.stop()
        source.stop()
        time.sleep(2)
        kept = daemon.stop() if daemon is not None else []
    sent = [frames for frames, _, _ in source.counts()]
    measured = (marks["load end"]["time"] - marks["load start"]["time"])

    print()
    print("Soak: %d streams (%s, clip %.2f Mbit/s), baseline %d s, load %.1f min measured after %d s settling: "
          "%d RTSP players, %d multiplexer pages, %s; load average %.2f" % (
              args.streams, args.mode, rate / 1e6, baseline_seconds, measured / 60, args.settle, args.players,
              args.pages, "no floods" if args.no_flood else "floods of %d connections" % opened, bench.load_average()))
    print()
    print("| phase | RSS MiB at start | at end | threads at start | at end | fds at start | at end |")
    print("|---|---|---|---|---|---|---|")
    print(phase_line("baseline", marks["baseline start"], marks["baseline end"]))
    print(phase_line("load", marks["load start"], marks["load end"]))
    print(phase_line("from the start to after the load", marks["baseline start"], marks["after the load"]))
    print()
    print("| phase | login | count | failed | p50 ms | p99 ms | worst ms |")
    print("|---|---|---|---|---|---|---|")
    for kind in ("web", "rtsp"):
        print(login_line("baseline", baseline, kind))
        print(login_line("load", loaded, kind))
    for kind in ("web", "rtsp"):
        ratio = percentile(loaded.times[kind], 0.99) / max(1e-9, percentile(baseline.times[kind], 0.99))
        print("%s login p99 under load / baseline: %.2f" % (kind, ratio))
    print()
    lost_recording = [max(0, s - k) for s, k in zip(sent, kept)]
    print("recording: sent %d, recorded %d, lost %d (worst stream %d)" % (
        sum(sent), sum(kept), sum(lost_recording), max(lost_recording) if lost_recording else 0))
    player_lost = []
    for index in range(len(players)):
        stream = index % len(cameras)
        player_lost.append((sent_end[stream] - sent_start[stream]) - (received_end[index] - received_start[index]))
    print("players over the measured window: sent to their streams %d, received %d, lost %d (worst player %d); "
          "a player's count lags the source's by its latency, a few frames either way" % (
              sum(sent_end[index % len(cameras)] - sent_start[index % len(cameras)] for index in range(len(players))),
              sum(received_end[i] - received_start[i] for i in range(len(players))), sum(player_lost),
              max(player_lost) if player_lost else 0))
    if players:
        print("players that ended before the load's end: %d" % len(ended_early))
        for index in ended_early:
            print("  player %d: %s" % (index, first_line(os.path.join(folder, "player-%d.log" % index))))
    pictures = [end_count - start_count for start_count, end_count in zip(pictures_start, pictures_end)]
    if args.pages > 0:
        print("pages: %.1f pictures/s each on average, the slowest %.1f" % (
            sum(pictures) / len(pictures) / measured, min(pictures) / measured))
    errors = error_lines(daemon.log_file) if daemon is not None else []
    print("error lines in the daemon's log: %d" % len(errors))
    for line in errors[:20]:
        print("  " + line)
    shutil.rmtree(os.path.join(folder, "home", "capture"), ignore_errors=True)


if __name__ == "__main__":
    main()
