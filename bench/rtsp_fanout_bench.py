#!/usr/bin/python3
# The RTSP fan-out benchmark: one camera's live stream passed through by the release daemon's RTSP
# server to 1, 10 and 50 ffmpeg clients (-c copy -f null), beside the project's GStreamer loopback
# source serving the same number of clients itself, in the same run. Printed per client count: the
# CPU each client costs the server (the server's CPU with the clients minus its CPU without them,
# over the same window, divided by the clients), the ratio of the two, and the frames the clients
# missed (the frames all clients got in the window against the camera's 25 per second each; each
# client's count is read from its progress report, written every 0.1 s, so a count may be up to that
# stale at either end of the window: the shortfall is taken over all clients together, where one
# client's late report and another's early one even out). It is run by hand, never by CI.
#
#   bench/rtsp_fanout_bench.py [--clients 1,10,50] [--seconds 20] [--settle 5] [--daemon-cpus 2-3]
#                              [--source-cpus 4] [--client-cpus 5-7] [--data DIR] [--daemon FILE]
#
# Build the daemon first: cmake --preset release && cmake --build --preset release --target voreltd
# vorelt_resource_files. Run as root with the system's python3 (GStreamer bindings); the daemon runs as
# the user "vorelt". The 1080p clip of the recording benchmark is encoded once into --data.
import argparse
import os
import shutil
import signal
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import recording_bench as rb  # noqa: E402

RTSP_SERVER = "b1000000-0000-4000-8000-000000000001"
FPS = 25


def wait_listening(port, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            with socket.create_connection(("127.0.0.1", port), 1):
                return True
        except OSError:
            time.sleep(0.3)
    return False


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Players:
    """N ffmpeg clients copying a stream to nothing, each with its progress file."""

    def __init__(self, folder, url, count, cpus):
        self.progress = [os.path.join(folder, "player-%d.progress" % index) for index in range(count)]
        self.processes = [subprocess.Popen(
            rb.taskset(cpus) + ["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-nostats",
                                "-stats_period", "0.1", "-progress", progress, "-rtsp_transport", "tcp", "-i", url, "-c", "copy",
                                "-f", "null", "-"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) for progress in self.progress]

    def frames(self):
        counts = []
        for progress in self.progress:
            frames = 0
            for line in rb.read_text(progress).splitlines():
                if line.startswith("frame="):
                    frames = int(line.split("=", 1)[1].strip() or 0)
            counts.append(frames)
        return counts

    def stop(self):
        for process in self.processes:
            process.send_signal(signal.SIGINT)
        for process in self.processes:
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


def measure(pids, seconds):
    first = rb.Sample(pids)
    time.sleep(seconds)
    last = rb.Sample(pids)
    return (last.cpu - first.cpu) / (last.time - first.time)


def serve(folder, url, pids, clients, args):
    """The server's CPU share (cores) without and with the clients, and the frames they missed."""
    idle = measure(pids, args.seconds)
    players = Players(folder, url, clients, args.client_cpus)
    time.sleep(args.settle)
    before = players.frames()
    started = time.monotonic()
    busy = measure(pids, args.seconds)
    window = time.monotonic() - started
    after = players.frames()
    players.stop()
    expected = int(window * FPS)
    missed = max(0, expected * clients - sum(a - b for a, b in zip(after, before)))
    return idle, busy, missed, expected * clients


def run_daemon(folder, clip, clients, args):
    source = rb.Source(folder, clip, 1, args.source_cpus)
    port = free_port()
    daemon = None
    try:
        daemon = rb.DaemonClient(folder, source, "record", args.daemon_cpus, args.seconds, args.daemon,
                                 extra_lines=["adddevice rtspserver " + RTSP_SERVER,
                                              "set device %s port int %d" % (RTSP_SERVER, port),
                                              "set device %s requireauth int 0" % RTSP_SERVER])
        if not source.wait_all_flowing(60) or not wait_listening(port, 60):
            raise RuntimeError("the camera or the RTSP server did not come up")
        time.sleep(args.settle)
        camera = next(iter(daemon.cameras))
        return serve(folder, "rtsp://127.0.0.1:%d/%s?live=true" % (port, camera), daemon.pids(), clients, args)
    finally:
        if daemon is not None:
            daemon.stop()
        source.stop()


def run_reference(folder, clip, clients, args):
    source = rb.Source(folder, clip, 1, args.source_cpus)
    try:
        return serve(folder, source.url(0), [source.process.pid], clients, args)
    finally:
        source.stop()


def main():
    parser = argparse.ArgumentParser(description="One camera's live RTSP stream to N clients beside GStreamer.")
    parser.add_argument("--clients", default="1,10,50")
    parser.add_argument("--seconds", type=int, default=20)
    parser.add_argument("--settle", type=float, default=5)
    parser.add_argument("--daemon-cpus", default="")
    parser.add_argument("--source-cpus", default="")
    parser.add_argument("--client-cpus", default="")
    parser.add_argument("--data", default=os.path.join(rb.ROOT, "build", "recording-bench"))
    parser.add_argument("--daemon", default=rb.DAEMON)
    args = parser.parse_args()
    args.data = os.path.abspath(args.data)
    if not os.path.exists(args.daemon):
        sys.exit("build the release daemon first: cmake --build --preset release --target voreltd vorelt_resource_files")
    if os.geteuid() != 0:
        sys.exit("run as root: the daemon is started as the user %s" % rb.DAEMON_USER)
    os.makedirs(args.data, exist_ok=True)
    clip, _ = rb.encode_clip(args.data)
    runs = os.path.join(args.data, "fanout-runs")
    shutil.rmtree(runs, ignore_errors=True)
    rows = []
    for clients in [int(value) for value in args.clients.split(",")]:
        results = {}
        for name, run in (("voreltd", run_daemon), ("gstreamer", run_reference)):
            folder = os.path.join(runs, "%s-%d" % (name, clients))
            os.makedirs(folder)
            rb.log("%s serving %d clients" % (name, clients))
            results[name] = run(folder, clip, clients, args)
        rows.append((clients, results))
    print()
    print("clients | voreltd CPU/client | GStreamer CPU/client | ratio (goal <= 1.0) | missed voreltd | missed GStreamer")
    for clients, results in rows:
        per = {name: (busy - idle) / clients * 100 for name, (idle, busy, _, _) in results.items()}
        ratio = per["voreltd"] / per["gstreamer"] if per["gstreamer"] > 0 else float("nan")
        print("%7d | %17.2f%% | %19.2f%% | %19.2f | %6d of %-6d | %6d of %d" % (
            clients, per["voreltd"], per["gstreamer"], ratio, results["voreltd"][2], results["voreltd"][3],
            results["gstreamer"][2], results["gstreamer"][3]))


if __name__ == "__main__":
    main()
