#!/usr/bin/python3
# The recording benchmark: the release daemon records N loopback RTSP streams of a 1080p 25 fps
# 4 Mbit/s H.264 clip, beside the ffmpeg tool doing the same work on the same streams in the same run,
# and a table of CPU time, frames, memory and disk writes is printed. It is run by hand, never by CI.
#
#   bench/recording_bench.py [--streams 1,16,64] [--modes record,motion] [--seconds 30] [--rounds 2]
#                            [--clients voreltd,ffmpeg,ffmpeg-keys] [--daemon-cpus 2-5] [--source-cpus 6-7]
#                            [--settle 5] [--data DIR] [--daemon FILE] [--perf] [--no-split] [--keep]
#                            [--gopindex] [--memory]
#
# Build the daemon first: cmake --preset release && cmake --build --preset release --target voreltd
# vorelt_resource_files. Run as root (the daemon runs as the user "vorelt", each phase with a fresh
# temporary home and recording space under --data) with the system's python3 (GStreamer bindings).
#
# The clip is encoded once with ffmpeg/libx264 into --data and then only replayed: the sources
# (bench/rtsp_replay_source.py, one process for all streams) parse and packetise it, and their CPU
# time is printed apart. Modes:
#   record  the daemon decodes only key frames ("skippframes" 1): the camera has no setting that turns
#           motion detection off while it records, so this is the least decoding it does; the motion
#           found on each key frame keeps every frame recorded. Beside: "ffmpeg", ffmpeg -rtsp_transport
#           tcp -i URL -c copy -f segment (recording alone), and "ffmpeg-keys", the same work as the
#           daemon in one process: ffmpeg -threads 1 -skip_frame nokey -rtsp_transport tcp -i URL
#           -map 0:v -c copy -f segment ... -map 0:v -f null - (every frame copied to segments, only the
#           key frames decoded, with one decoding thread as the daemon's decoders have).
#   motion  the camera's defaults: every frame decoded and checked for motion (the clip always moves,
#           so every frame is recorded). Beside: ffmpeg -threads 1 -rtsp_transport tcp -i URL -f null -,
#           and "voreltd-analytics", the daemon with four analytics objects on each camera (a motion
#           detector and a motion analyzer on an area of the whole picture, a trip wire on a line down
#           its middle, a tamper detector), whose CPU is judged against the daemon's without them.
# The daemon's CPU is split into decoding (the samples in libavcodec and libavutil) and the rest
# (receive, ring, store, index, motion) by a perf profile of the window (perf record -F 250 -p PID, or
# the --perf profile), read with perf report --sort dso; --no-split leaves the profile out.
# The daemon and ffmpeg take turns, in the order ABBA over the rounds, each for --seconds after every
# stream delivers; the figures are means over the rounds. "sent" counts the pictures the sources
# handed over each TCP connection (all of which reach the client), "kept" those the client recorded
# (index rows of the daemon, frames written or decoded by ffmpeg), "lost" the difference summed over
# the streams, with the worst stream in brackets. CPU is given in percent of one core per stream.
# Disk is the client's bytes written per second (/proc/PID/io) beside the streams' payload rate.
# --memory logs the resident memory of the first client process by kind of mapping (/proc/PID/smaps)
# at the end of each window; bench/heaptrack-daemon.sh given as --daemon traces its allocations.
import argparse
import os
import pwd
import shutil
import signal
import sqlite3
import subprocess
import sys
import time
import uuid

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DAEMON = os.path.join(ROOT, "build", "release", "apps", "voreltd", "voreltd")
SOURCE = os.path.join(ROOT, "bench", "rtsp_replay_source.py")
CLIP_SECONDS = 340
CLIP_NAME = "clip-1080p25-4M-gop25-%ds.mp4" % CLIP_SECONDS
# Camera-like: a moving test picture with sensor-like noise, main profile without B-frames, a key
# frame every second and none between (the noise would otherwise read as scene cuts), at most 4 Mbit/s.
ENCODE = ["-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25,noise=alls=12:allf=t", "-t", str(CLIP_SECONDS),
          "-c:v", "libx264", "-preset", "veryfast", "-profile:v", "main", "-bf", "0", "-g", "25",
          "-x264-params", "keyint=25:min-keyint=25:scenecut=0", "-b:v", "4M",
          "-maxrate", "4M", "-bufsize", "4M", "-pix_fmt", "yuv420p", "-threads", "2", "-movflags", "+faststart"]
TICKS = os.sysconf("SC_CLK_TCK")
DAEMON_USER = "vorelt"


def log(text):
    print(text, file=sys.stderr, flush=True)


def cpu_seconds(pid):
    """User and system CPU time of the process with all its threads, 0 once it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / TICKS
    except (OSError, IndexError, ValueError):
        return 0.0


def proc_field(pid, name, field):
    """A number from /proc/PID/<name> ("key: value" lines), 0 when it cannot be read."""
    try:
        with open("/proc/%d/%s" % (pid, name)) as source:
            for line in source:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except (OSError, ValueError):
        pass
    return 0


def load_average():
    with open("/proc/loadavg") as source:
        return float(source.read().split()[0])


ARENA_SIZE = 64 * 1024 * 1024


def memory_breakdown(pid):
    """The resident KiB of the process by kind of mapping, from /proc/PID/smaps: "heap" (the main
    allocator arena, [heap]), "arenas" (the other threads' allocator arenas: anonymous mappings that
    start on a 64 MiB boundary, glibc's arena size), "stacks" (anonymous 8 MiB mappings), "large"
    (other anonymous mappings: allocations over the allocator's mmap threshold, e.g. decoder pictures),
    "shared" (/dev/shm, memfd) and "files" (mapped files: code and data of the program and its
    libraries). Also "large_count", the number of large mappings of at least 1 MiB. Empty when the
    file cannot be read."""
    kinds = {"heap": 0, "arenas": 0, "stacks": 0, "large": 0, "shared": 0, "files": 0, "large_count": 0}
    try:
        with open("/proc/%d/smaps" % pid) as source:
            lines = source.read().splitlines()
    except OSError:
        return {}
    kind = None
    size = 0
    for line in lines:
        fields = line.split()
        if fields and "-" in fields[0] and len(fields) >= 5 and not fields[0].endswith(":"):
            start, end = (int(value, 16) for value in fields[0].split("-"))
            name = fields[5] if len(fields) > 5 else ""
            size = (end - start) // 1024
            if name == "[heap]":
                kind = "heap"
            elif name.startswith("/dev/shm") or name.startswith("/memfd:"):
                kind = "shared"
            elif name.startswith("/"):
                kind = "files"
            elif name:
                kind = "files" if name in ("[vdso]", "[vvar]") else "stacks"
            elif start % ARENA_SIZE == 0:
                kind = "arenas"
            elif size in (8192, 8196):
                kind = "stacks"
            else:
                kind = "large"
                if size >= 1024:
                    kinds["large_count"] += 1
        elif fields and fields[0] == "Rss:" and kind is not None:
            kinds[kind] += int(fields[1])
    return kinds


def taskset(cpus):
    return ["taskset", "-c", cpus] if cpus else []


class Sample:
    """CPU seconds, bytes written and resident memory of a set of processes at one moment."""

    def __init__(self, pids):
        self.time = time.monotonic()
        self.cpu = sum(cpu_seconds(pid) for pid in pids)
        self.written = sum(proc_field(pid, "io", "write_bytes") for pid in pids)
        self.rss_kib = sum(proc_field(pid, "status", "VmRSS") for pid in pids)


class Source:
    """The replaying RTSP source process of one phase."""

    def __init__(self, folder, clip, streams, cpus):
        self.status = os.path.join(folder, "source-status.txt")
        self.output = open(os.path.join(folder, "source.log"), "w+")
        self.process = subprocess.Popen(
            taskset(cpus) + ["/usr/bin/python3", SOURCE, "--clip", clip, "--streams", str(streams),
                             "--status", self.status, "--lifetime", "3600"],
            stdout=self.output, stderr=subprocess.STDOUT)
        self.streams = streams
        self.port = 0
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and self.process.poll() is None:
            self.output.seek(0)
            first = self.output.readline().strip()
            if first.isdigit() and int(first) > 0:
                self.port = int(first)
                break
            time.sleep(0.2)
        if self.port == 0:
            self.stop()
            raise RuntimeError("the RTSP source did not start; see " + self.output.name)

    def url(self, index):
        return "rtsp://127.0.0.1:%d/s%d" % (self.port, index)

    def counts(self):
        """Per mount point: (pictures sent, bytes sent, clients), in mount order."""
        rows = {}
        try:
            with open(self.status) as status:
                for line in status:
                    mount, frames, sent, clients = line.split()
                    rows[int(mount[2:])] = (int(frames), int(sent), int(clients))
        except (OSError, ValueError):
            pass
        return [rows.get(index, (0, 0, 0)) for index in range(self.streams)]

    def wait_all_flowing(self, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if all(frames > 0 for frames, _, _ in self.counts()):
                return True
            time.sleep(0.5)
        return False

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.output.close()


class DaemonClient:
    """The recorder with one generic RTSP camera per stream, in a fresh home."""

    name = "voreltd"

    def __init__(self, folder, source, mode, cpus, seconds, daemon=DAEMON, gopindex=False, extra_lines=()):
        self.home = os.path.join(folder, "home")
        self.capture = os.path.join(self.home, "capture")
        os.makedirs(os.path.join(self.home, ".vorelt"))
        os.makedirs(os.path.join(self.capture, "a"))
        # Room for the whole run, so that no row is dropped to make space before it is counted.
        space_gib = max(1, (source.streams * 600_000 * (seconds + 120)) // 1024 ** 3 + 1)
        lines = ["set global global usenewrecordingspacesettings int 1",
                 "set global global recordingspaceid0 string a",
                 "set global global recordingspacesize0 int %d" % space_gib,
                 "set global global recordingspaceisdb0 int 1"]
        if gopindex:
            lines.append("set global global gopindex int 1")
        self.cameras = {}
        for index in range(source.streams):
            camera = camera_id(index)
            self.cameras[camera] = index
            lines += ["adddevice rtsp " + camera,
                      "set device %s name string Stream %d" % (camera, index),
                      "set device %s host string 127.0.0.1" % camera,
                      "set device %s rtsp_port int %d" % (camera, source.port),
                      "set device %s rtsp_path string s%d" % (camera, index),
                      "set device %s transprot int 0" % camera,
                      "set device %s hassuccessfullyreceivedaframeinthepast int 1" % camera]
            if mode == "record":
                lines.append("set device %s skippframes int 1" % camera)
        lines += list(extra_lines)
        with open(os.path.join(self.home, ".vorelt", "dvr.conf"), "w") as settings:
            settings.write("\n".join(lines) + "\n")
        user = pwd.getpwnam(DAEMON_USER)
        for folder_name, _, files in os.walk(self.home):
            for name in [folder_name] + [os.path.join(folder_name, file) for file in files]:
                os.chown(name, user.pw_uid, user.pw_gid)
        self.output = open(os.path.join(folder, "daemon.out"), "w")
        self.process = subprocess.Popen(
            taskset(cpus) + [daemon, "--disable-watchdog", "--captureroot=" + self.capture],
            cwd=self.home, env={"HOME": self.home, "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"},
            user=user.pw_uid, group=user.pw_gid, extra_groups=[], stdout=self.output, stderr=subprocess.STDOUT)
        self.log_file = os.path.join(self.home, "Vorelt", "vorelt.log")
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline and self.process.poll() is None:
            if "started." in read_text(self.log_file):
                return
            time.sleep(0.5)
        raise RuntimeError("the daemon did not start; see " + self.output.name)

    def pids(self):
        return [self.process.pid]

    def stop(self):
        """Stops the daemon in order; the frames it recorded per stream."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(180)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.output.close()
        return self.recorded()

    def recorded(self):
        """Video frames in the index per stream. The daemon numbers its devices in the order the
        settings file adds them, and the device number is the high half of an index row's camera."""
        index = os.path.join(self.capture, "a", "index.db")
        try:
            database = sqlite3.connect("file:%s?mode=ro" % index, uri=True)
            try:
                rows = database.execute("SELECT camera >> 32, count(*) FROM Datum WHERE codec = 'H264' "
                                        "GROUP BY camera >> 32 ORDER BY camera >> 32").fetchall()
            finally:
                database.close()
        except sqlite3.Error as error:
            log("cannot read %s: %s" % (index, error))
            rows = []
        kept = [count for _, count in rows][:len(self.cameras)]
        return kept + [0] * (len(self.cameras) - len(kept))


def camera_id(index):
    return str(uuid.UUID(int=0xB0000000_0000_4000_8000_000000000000 + index))


class AnalyticsDaemonClient(DaemonClient):
    """The daemon in motion mode with four analytics objects on each camera, enabled from the start."""

    name = "voreltd-analytics"
    modes = ("motion",)
    KINDS = (("motiondetector", 0), ("motionanalyzer", 0), ("tripwire", 1), ("tamperdetector", 0))

    def __init__(self, folder, source, mode, cpus, seconds, daemon=DAEMON, gopindex=False):
        lines = []
        for index in range(source.streams):
            camera = camera_id(index)
            lines += ["set camera %s area0 string 0.00,0.00,1.00,0.00,1.00,1.00,0.00,1.00" % camera,
                      "set camera %s area1_drawtype string line" % camera,
                      "set camera %s area1 string 0.50,0.00,0.50,1.00" % camera]
            for number, (kind, area) in enumerate(self.KINDS):
                name = str(uuid.UUID(int=0xB1000000_0000_4000_8000_000000000000 + index * 16 + number))
                lines += ["add %s %s" % (kind, name),
                          "set %s %s analytic_camera string %s" % (kind, name, camera),
                          "set %s %s analytic_area int %d" % (kind, name, area),
                          "set %s %s analytic_enabled int 1" % (kind, name)]
        super().__init__(folder, source, mode, cpus, seconds, daemon, gopindex, lines)


class FfmpegClients:
    """One ffmpeg process per stream, recording segments (record) or decoding (motion)."""

    name = "ffmpeg"
    modes = ("record", "motion")

    def work(self, mode, url, segments):
        if mode == "record":
            return ["-rtsp_transport", "tcp", "-i", url, "-c", "copy", "-f", "segment", "-segment_time", "10",
                    "-segment_wrap", "3", "-reset_timestamps", "1", segments]
        return ["-threads", "1", "-rtsp_transport", "tcp", "-i", url, "-f", "null", "-"]

    def __init__(self, folder, source, mode, cpus, seconds, _daemon=None, _gopindex=False):
        self.progress = []
        self.processes = []
        self.logs = []
        for index in range(source.streams):
            progress = os.path.join(folder, "ffmpeg-%d.progress" % index)
            work = self.work(mode, source.url(index), os.path.join(folder, "ffmpeg-%d-%%d.mkv" % index))
            output = open(os.path.join(folder, "ffmpeg-%d.log" % index), "w")
            self.logs.append(output)
            self.progress.append(progress)
            self.processes.append(subprocess.Popen(
                taskset(cpus) + ["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-nostats",
                                 "-progress", progress] + work,
                stdout=output, stderr=subprocess.STDOUT))

    def pids(self):
        return [process.pid for process in self.processes]

    def stop(self):
        """Lets every ffmpeg end (the source has closed its stream); the frames each one handled."""
        deadline = time.monotonic() + 20
        for process in self.processes:
            try:
                process.wait(max(0.1, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                process.send_signal(signal.SIGINT)
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        for output in self.logs:
            output.close()
        kept = []
        for progress in self.progress:
            frames = 0
            for line in read_text(progress).splitlines():
                if line.startswith("frame="):
                    frames = int(line.split("=", 1)[1].strip() or 0)
            kept.append(frames)
        return kept


class FfmpegKeyframeClients(FfmpegClients):
    """One ffmpeg process per stream that copies every frame to segments and decodes only the key frames,
    the daemon's work in record mode. The segment output comes first, so the progress counts its frames."""

    name = "ffmpeg-keys"
    modes = ("record",)

    def work(self, mode, url, segments):
        return ["-threads", "1", "-skip_frame", "nokey", "-rtsp_transport", "tcp", "-i", url,
                "-map", "0:v", "-c", "copy", "-f", "segment", "-segment_time", "10", "-segment_wrap", "3",
                "-reset_timestamps", "1", segments, "-map", "0:v", "-f", "null", "-"]


def read_text(path):
    try:
        with open(path, errors="replace") as source:
            return source.read()
    except OSError:
        return ""


class Result:
    """The figures of one phase: one client on N streams for one window."""

    def __init__(self, streams, before, after, source_before, source_after, sent_before, sent_after,
                 sent, kept, load, decoding_share=None):
        self.streams = streams
        # The part of the client's CPU spent in decoding (0 to 1), when a profile was taken.
        self.decoding_share = decoding_share
        self.seconds = after.time - before.time
        self.cpu = (after.cpu - before.cpu) / self.seconds
        self.source_cpu = (source_after.cpu - source_before.cpu) / self.seconds
        self.written = (after.written - before.written) / self.seconds
        self.raw = (sent_after - sent_before) / self.seconds
        self.rss_kib = after.rss_kib
        self.sent = sent
        self.kept = kept
        self.load = load


def run_phase(folder, clip, client_type, mode, streams, args):
    """Starts the sources and the client, measures it for the window once every stream flows, stops
    both (the sources first, so that the client has every sent frame), and counts the frames."""
    os.makedirs(folder)
    source = Source(folder, clip, streams, args.source_cpus)
    client = None
    try:
        client = client_type(folder, source, mode, args.daemon_cpus, args.seconds, args.daemon, args.gopindex)
        if not source.wait_all_flowing(60 + streams):
            flowing = sum(1 for frames, _, _ in source.counts() if frames > 0)
            log("only %d of %d streams flow after %d s" % (flowing, streams, 60 + streams))
        time.sleep(args.settle)
        pids = client.pids()
        source_pids = [source.process.pid]
        before, source_before = Sample(pids), Sample(source_pids)
        sent_before = sum(sent for _, sent, _ in source.counts())
        profiler = None
        record = None
        if (args.perf or args.split) and isinstance(client, DaemonClient):
            # Sampled over the window; the report is read afterwards with perf report -i FILE.
            record = os.path.join(args.data, "perf-%s.data" % os.path.basename(folder))
            sampling = ["-g"] if args.perf else ["-F", "250"]
            profiler = subprocess.Popen(["perf", "record"] + sampling + ["-q", "-o", record, "-p", str(pids[0])],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(args.seconds)
        if profiler is not None:
            profiler.send_signal(signal.SIGINT)
            profiler.wait()
        after, source_after = Sample(pids), Sample(source_pids)
        if args.memory:
            breakdown = memory_breakdown(pids[0])
            log("  resident MiB: " + ", ".join(
                "%s %s" % (kind, value if kind == "large_count" else "%.1f" % (value / 1024))
                for kind, value in breakdown.items()) + ", threads %d" % proc_field(pids[0], "status", "Threads"))
        sent_after = sum(sent for _, sent, _ in source.counts())
        load = load_average()
    finally:
        source.stop()
        time.sleep(2)
        kept = client.stop() if client is not None else []
    counts = source.counts()
    reconnects = sum(max(0, clients - 1) for _, _, clients in counts)
    if reconnects:
        log("%s reconnected %d times" % (client_type.name, reconnects))
    share = decoding_share(record) if record is not None and args.split else None
    if record is not None and not args.perf:
        os.remove(record)
    return Result(streams, before, after, source_before, source_after, sent_before, sent_after,
                  [frames for frames, _, _ in counts], kept, load, share)


DECODING_LIBRARIES = ("libavcodec", "libavutil")


def decoding_share(record):
    """The part of a profile's samples (0 to 1) in the decoding libraries; None when it cannot be read."""
    try:
        report = subprocess.run(["perf", "report", "-i", record, "--stdio", "--no-children", "--sort", "dso", "-q"],
                                capture_output=True, text=True, timeout=600).stdout
    except (OSError, subprocess.TimeoutExpired):
        return None
    total = 0.0
    decoding = 0.0
    for line in report.splitlines():
        fields = line.split()
        if len(fields) < 2 or not fields[0].endswith("%"):
            continue
        try:
            percent = float(fields[0][:-1])
        except ValueError:
            continue
        total += percent
        if fields[1].startswith(DECODING_LIBRARIES):
            decoding += percent
    return decoding / total if total > 0 else None


def mean(values):
    return sum(values) / len(values) if values else 0.0


def losses(results):
    """Frames lost summed over the streams and rounds, and the most lost by one stream in one round."""
    total = 0
    worst = 0
    for result in results:
        for sent, kept in zip(result.sent, result.kept):
            total += max(0, sent - kept)
            worst = max(worst, sent - kept)
    return total, worst


# Per mode: (reference client, goal for the daemon's whole CPU against it) and, for record mode, the
# goal for the daemon's CPU outside decoding against the plain copy.
GOALS = {"record": ("ffmpeg-keys", 1.0), "motion": ("ffmpeg", 1.1)}
REST_GOAL = ("ffmpeg", 0.5)
# The daemon with four analytics objects per camera against the daemon without them.
ANALYTICS_GOAL = ("voreltd", 1.1)


def cpu_per_stream(results, streams):
    return mean([result.cpu for result in results]) / streams * 100


def judged(value, goal):
    return "%.2f (%s %.1f)" % (value, "<=" if value <= goal else "MISSED >", goal)


def ratios(mode, by_client, streams):
    """The daemon's ratio texts for the mode: whole CPU against the mode's reference and, in record mode,
    the CPU outside decoding against the plain copy."""
    daemon = by_client.get("voreltd", [])
    texts = []
    reference, goal = GOALS[mode]
    if daemon and by_client.get(reference):
        value = cpu_per_stream(daemon, streams) / max(1e-9, cpu_per_stream(by_client[reference], streams))
        texts.append("%s: %s" % (reference, judged(value, goal)))
    rest = rest_per_stream(daemon, streams)
    if mode == "record" and rest is not None and by_client.get(REST_GOAL[0]):
        value = rest / max(1e-9, cpu_per_stream(by_client[REST_GOAL[0]], streams))
        texts.append("rest/%s: %s" % (REST_GOAL[0], judged(value, REST_GOAL[1])))
    return "; ".join(texts) or "-"


def analytics_ratio(by_client, streams):
    analysed, plain = by_client.get("voreltd-analytics", []), by_client.get(ANALYTICS_GOAL[0], [])
    if not analysed or not plain:
        return "-"
    value = cpu_per_stream(analysed, streams) / max(1e-9, cpu_per_stream(plain, streams))
    return "%s: %s" % (ANALYTICS_GOAL[0], judged(value, ANALYTICS_GOAL[1]))


def rest_per_stream(results, streams):
    """CPU outside decoding in percent of a core per stream; None without profiles."""
    shares = [result.decoding_share for result in results]
    if not results or any(share is None for share in shares):
        return None
    return mean([result.cpu * (1 - result.decoding_share) for result in results]) / streams * 100


def print_table(rows, args, clip_rate):
    print()
    print("Recording %s x 1080p 25 fps H.264 (%.2f Mbit/s clip), %d s windows, %d round(s), daemon CPUs %s, "
          "source CPUs %s" % ("/".join(str(n) for n in args.streams), clip_rate / 1e6, args.seconds, args.rounds,
                              args.daemon_cpus or "any", args.source_cpus or "any"))
    header = ("| streams | mode | client | CPU %/stream | decoding / rest %/stream | ratio (goal) | sent/stream "
              "| kept/stream | lost (worst) | RSS MiB | write MB/s | payload MB/s | source CPU %/stream | load avg |")
    print(header)
    print("|" + "---|" * (header.count("|") - 1))
    for (streams, mode), by_client in rows.items():
        for name in ("voreltd", "voreltd-analytics", "ffmpeg-keys", "ffmpeg"):
            results = by_client.get(name, [])
            if not results:
                continue
            cpu = cpu_per_stream(results, streams)
            rest = rest_per_stream(results, streams)
            split = "%.2f / %.2f" % (cpu - rest, rest) if rest is not None else "-"
            ratio = ratios(mode, by_client, streams) if name == "voreltd" else "-"
            if name == "voreltd-analytics":
                ratio = analytics_ratio(by_client, streams)
            total, worst = losses(results)
            print("| %d | %s | %s | %.2f | %s | %s | %.0f | %.0f | %d (%d) | %.0f | %.2f | %.2f | %.2f | %.2f |" % (
                streams, mode, name, cpu, split, ratio,
                mean([mean(result.sent) for result in results]), mean([mean(result.kept) for result in results]),
                total, worst, mean([result.rss_kib for result in results]) / 1024,
                mean([result.written for result in results]) / 1e6, mean([result.raw for result in results]) / 1e6,
                mean([result.source_cpu for result in results]) / streams * 100,
                mean([result.load for result in results])))
    sys.stdout.flush()


def encode_clip(data):
    clip = os.path.join(data, CLIP_NAME)
    if not os.path.exists(clip):
        log("encoding the %d s clip once with libx264 (a few minutes)" % CLIP_SECONDS)
        partial = clip + ".partial.mp4"
        started = time.monotonic()
        subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"] + ENCODE + [partial],
                       check=True)
        os.replace(partial, clip)
        log("encoded in %.0f s" % (time.monotonic() - started))
    probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=bit_rate", "-of", "csv=p=0", clip],
                           capture_output=True, text=True, check=True)
    return clip, float(probe.stdout.strip() or 0)


def main():
    parser = argparse.ArgumentParser(description="The daemon recording N RTSP streams beside ffmpeg.")
    parser.add_argument("--streams", default="1,16,64")
    parser.add_argument("--modes", default="record,motion")
    parser.add_argument("--clients", default="voreltd,ffmpeg,ffmpeg-keys",
                        help="voreltd, ffmpeg (the plain reference of each mode), ffmpeg-keys (record mode only), "
                             "voreltd-analytics (motion mode only)")
    parser.add_argument("--seconds", type=int, default=30, help="measured window of each phase")
    parser.add_argument("--settle", type=float, default=5, help="seconds between all streams flowing and the window")
    parser.add_argument("--rounds", type=int, default=2)
    parser.add_argument("--daemon-cpus", default="", help="taskset list for the daemon and ffmpeg")
    parser.add_argument("--source-cpus", default="", help="taskset list for the sources")
    parser.add_argument("--data", default=os.path.join(ROOT, "build", "recording-bench"))
    parser.add_argument("--daemon", default=DAEMON, help="the daemon to run (default: the release build)")
    parser.add_argument("--perf", action="store_true", help="perf record -g the daemon in each window into --data")
    parser.add_argument("--no-split", dest="split", action="store_false",
                        help="no perf profile of the daemon to split its CPU into decoding and the rest")
    parser.add_argument("--memory", action="store_true",
                        help="log the first client's resident memory by kind of mapping at the end of each window")
    parser.add_argument("--keep", action="store_true", help="keep each phase's folder (homes, recordings, logs)")
    parser.add_argument("--gopindex", action="store_true",
                        help="the daemon's image group recording: each group of pictures is written at once "
                             "and indexed as one row, so its kept and lost columns count rows, not frames")
    args = parser.parse_args()
    args.streams = [int(value) for value in args.streams.split(",")]
    modes = args.modes.split(",")
    clients = {"voreltd": DaemonClient, "ffmpeg": FfmpegClients, "ffmpeg-keys": FfmpegKeyframeClients,
               "voreltd-analytics": AnalyticsDaemonClient}
    chosen = [clients[name] for name in args.clients.split(",")]
    args.daemon = os.path.abspath(args.daemon)
    # The daemon takes only an absolute recording folder.
    args.data = os.path.abspath(args.data)
    if not os.path.exists(args.daemon):
        sys.exit("build the release daemon first: cmake --build --preset release --target voreltd vorelt_resource_files")
    if (args.split or args.perf) and shutil.which("perf") is None:
        if args.perf:
            sys.exit("--perf needs perf (linux-perf)")
        log("perf is missing (linux-perf): the daemon's CPU is not split into decoding and the rest")
        args.split = False
    if os.geteuid() != 0:
        sys.exit("run as root: the daemon is started as the user %s with a home of its own" % DAEMON_USER)
    # The start of the clients and the settling take the rest of the clip.
    if args.seconds + 40 > CLIP_SECONDS:
        sys.exit("a window of at most %d s fits the clip" % (CLIP_SECONDS - 40))
    os.makedirs(args.data, exist_ok=True)
    clip, clip_rate = encode_clip(args.data)
    runs = os.path.join(args.data, "runs")
    shutil.rmtree(runs, ignore_errors=True)
    rows = {}
    phase = 0
    for streams in args.streams:
        for mode in modes:
            by_client = rows.setdefault((streams, mode), {})
            for round_number in range(args.rounds):
                order = chosen if round_number % 2 == 0 else list(reversed(chosen))
                for client_type in order:
                    if mode not in getattr(client_type, "modes", (mode,)):
                        continue
                    phase += 1
                    folder = os.path.join(runs, "%02d-%s-%d-%s" % (phase, client_type.name, streams, mode))
                    log("%s: %d streams, %s, round %d" % (client_type.name, streams, mode, round_number + 1))
                    result = run_phase(folder, clip, client_type, mode, streams, args)
                    by_client.setdefault(client_type.name, []).append(result)
                    log("  CPU %.1f%% of a core, sent %d, kept %d" % (result.cpu * 100, sum(result.sent),
                                                                      sum(result.kept)))
                    if not args.keep:
                        shutil.rmtree(folder, ignore_errors=True)
    print_table(rows, args, clip_rate)


if __name__ == "__main__":
    main()
