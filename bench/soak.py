#!/usr/bin/python3
# The soak run: the release daemon records N loopback RTSP streams (the recording bench's replayed
# 1080p clip) for a long time, and resident memory, open file descriptors and threads are sampled
# every --every seconds. At the end it prints the samples, the growth from the first sample after
# the settle time to the last, the frames sent and recorded, and every error line of the daemon's log.
# It is run by hand, never by CI.
#
#   bench/soak.py [--streams 16] [--minutes 30] [--every 60] [--settle 60] [--daemon-cpus 0-1]
#                 [--source-cpus 0-1] [--data DIR] [--daemon FILE] [--mode record|motion]
#
# Build and run as for bench/recording_bench.py (release build, as root, the system's python3).
import argparse
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import recording_bench as bench  # noqa: E402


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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--streams", type=int, default=16)
    parser.add_argument("--minutes", type=float, default=30)
    parser.add_argument("--every", type=float, default=60, help="seconds between samples")
    parser.add_argument("--settle", type=float, default=60, help="seconds after every stream flows before the first sample")
    parser.add_argument("--mode", default="record", choices=["record", "motion"])
    parser.add_argument("--daemon-cpus", default="")
    parser.add_argument("--source-cpus", default="")
    parser.add_argument("--data", default=os.path.join(bench.ROOT, "build", "soak"))
    parser.add_argument("--daemon", default=bench.DAEMON)
    args = parser.parse_args()

    os.makedirs(args.data, exist_ok=True)
    clips = os.path.join(bench.ROOT, "build", "recording-bench")
    os.makedirs(clips, exist_ok=True)
    clip, rate = bench.encode_clip(clips)
    folder = os.path.join(args.data, "run-%d" % int(time.time()))
    os.makedirs(folder)
    seconds = int(args.minutes * 60)
    source = bench.Source(folder, clip, args.streams, args.source_cpus)
    daemon = None
    samples = []
    try:
        daemon = bench.DaemonClient(folder, source, args.mode, args.daemon_cpus, seconds, args.daemon)
        if not source.wait_all_flowing(60 + args.streams):
            bench.log("not every stream flows")
        time.sleep(args.settle)
        pid = daemon.process.pid
        sent_start = sum(frames for frames, _, _ in source.counts())
        end = time.monotonic() + seconds
        while True:
            samples.append(sample(pid))
            last = samples[-1]
            bench.log("%5.0f s  RSS %7.1f MiB  fds %4d  threads %4d" % (
                last["time"] - samples[0]["time"], last["rss_kib"] / 1024, last["fds"], last["threads"]))
            if daemon.process.poll() is not None:
                bench.log("the daemon ended early with status %s" % daemon.process.returncode)
                break
            if time.monotonic() >= end:
                break
            time.sleep(min(args.every, max(0.0, end - time.monotonic())))
        sent_end = sum(frames for frames, _, _ in source.counts())
    finally:
        source.stop()
        time.sleep(2)
        kept = daemon.stop() if daemon is not None else []
    sent = [frames for frames, _, _ in source.counts()]
    first, last = samples[0], samples[-1]
    minutes = (last["time"] - first["time"]) / 60
    print()
    print("Soak: %d streams (%s), %.1f min measured after %d s settling, clip %.2f Mbit/s, load average %.2f" % (
        args.streams, args.mode, minutes, args.settle, rate / 1e6, bench.load_average()))
    print("| minute | RSS MiB | fds | threads |")
    print("|---|---|---|---|")
    for entry in samples:
        print("| %.0f | %.1f | %d | %d |" % ((entry["time"] - first["time"]) / 60, entry["rss_kib"] / 1024,
                                            entry["fds"], entry["threads"]))
    print()
    print("RSS %.1f -> %.1f MiB (%+.1f), fds %d -> %d, threads %d -> %d, daemon CPU %.1f %% of a core per stream" % (
        first["rss_kib"] / 1024, last["rss_kib"] / 1024, (last["rss_kib"] - first["rss_kib"]) / 1024,
        first["fds"], last["fds"], first["threads"], last["threads"],
        (last["cpu"] - first["cpu"]) / max(1e-9, last["time"] - first["time"]) / args.streams * 100))
    print("pictures sent in the window: %d; over the whole run sent %d, recorded %d, lost %d" % (
        sent_end - sent_start, sum(sent), sum(kept), sum(max(0, s - k) for s, k in zip(sent, kept))))
    errors = error_lines(daemon.log_file) if daemon is not None else []
    print("error lines in the daemon's log: %d" % len(errors))
    for line in errors[:40]:
        print("  " + line)
    shutil.rmtree(os.path.join(folder, "home", "capture"), ignore_errors=True)


if __name__ == "__main__":
    main()
