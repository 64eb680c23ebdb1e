#!/usr/bin/python3
# The view rendering benchmark: the release daemon records four 1080p H.264 cameras and its RTSP server
# renders an own view of the four ("?cameras=A,B,C,D", 1280 x 720, 25 frames/s, from a recorded second)
# into one MPEG-4 stream that one ffmpeg client copies to nothing; beside it, in the same run, the
# ffmpeg tool decodes the same clip four times, scales each into a 2 x 2 grid of 1280 x 720 and encodes
# it as MPEG-4 on one thread. Printed: the rendered stream's frames per second against the 25 asked
# for, the CPU each rendered frame costs the daemon (its CPU while serving the view minus its CPU while
# only recording, over the same window), ffmpeg's frames per second and CPU per frame, and the ratio of
# the two rates per CPU second (frames one core renders in a second; goal >= 0.8 of ffmpeg's). It is
# run by hand, never by CI.
#
#   bench/view_render_bench.py [--seconds 20] [--record 25] [--settle 5] [--daemon-cpus 2-3]
#                              [--source-cpus 4] [--client-cpus 5] [--tool-cpus 6] [--data DIR]
#                              [--perf FILE]
#
# Build the daemon first: cmake --preset release && cmake --build --preset release --target voreltd
# vorelt_resource_files. Run as root with the system's python3 (GStreamer bindings); the daemon runs as
# the user "vorelt". A 60 s 1080p clip of the recording benchmark's kind is encoded once into --data.
import argparse
import os
import resource
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import recording_bench as rb  # noqa: E402
import rtsp_fanout_bench as fanout  # noqa: E402

RTSP_SERVER = "b1000000-0000-4000-8000-000000000002"
FPS = 25
CLIP_SECONDS = 60


def encode_clip(data):
    clip = os.path.join(data, "clip-1080p25-4M-gop25-%ds.mp4" % CLIP_SECONDS)
    if not os.path.exists(clip):
        rb.log("encoding the %d s clip once with libx264" % CLIP_SECONDS)
        partial = clip + ".partial.mp4"
        encode = list(rb.ENCODE)
        encode[encode.index("-t") + 1] = str(CLIP_SECONDS)
        subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"] + encode + [partial],
                       check=True)
        os.replace(partial, clip)
    return clip


def progress_frames(path):
    frames = 0
    for line in rb.read_text(path).splitlines():
        if line.startswith("frame="):
            frames = int(line.split("=", 1)[1].strip() or 0)
    return frames


def run_daemon(folder, clip, args):
    """The daemon's frames rendered, the window, and its CPU (cores) while recording and while rendering."""
    source = rb.Source(folder, clip, 4, args.source_cpus)
    port = fanout.free_port()
    daemon = None
    player = None
    try:
        daemon = rb.DaemonClient(folder, source, "record", args.daemon_cpus, args.seconds + args.record,
                                 extra_lines=["adddevice rtspserver " + RTSP_SERVER,
                                              "set device %s port int %d" % (RTSP_SERVER, port),
                                              "set device %s requireauth int 0" % RTSP_SERVER])
        if not source.wait_all_flowing(60) or not fanout.wait_listening(port, 60):
            raise RuntimeError("the cameras or the RTSP server did not come up")
        started = int(time.time())
        time.sleep(args.record)
        idle = fanout.measure(daemon.pids(), args.seconds)
        cameras = ",".join(sorted(daemon.cameras, key=daemon.cameras.get))
        url = "rtsp://127.0.0.1:%d/?cameras=%s&fps=%d&width=1280&height=720&time=%d" % (port, cameras, FPS, started + 2)
        progress = os.path.join(folder, "player.progress")
        player = subprocess.Popen(
            rb.taskset(args.client_cpus) + ["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-nostats",
                                            "-progress", progress, "-rtsp_transport", "tcp", "-i", url, "-c", "copy",
                                            "-f", "null", "-"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(args.settle)
        before = progress_frames(progress)
        profiler = None
        if args.perf:
            # DWARF call graphs: the release build and the FFmpeg libraries keep no frame pointers.
            profiler = subprocess.Popen(["perf", "record", "--call-graph", "dwarf,16384", "-F", "499", "-o", args.perf, "-p", str(daemon.pids()[0]), "--",
                                         "sleep", str(args.seconds)],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        began = time.monotonic()
        busy = fanout.measure(daemon.pids(), args.seconds)
        if profiler is not None:
            profiler.wait()
        window = time.monotonic() - began
        frames = progress_frames(progress) - before
        return frames, window, idle, busy
    finally:
        if player is not None:
            player.terminate()
            player.wait()
        if daemon is not None:
            daemon.stop()
        source.stop()


def run_tool(folder, clip, args):
    """ffmpeg's frames, wall seconds and CPU seconds for the same composition on one thread."""
    command = rb.taskset(args.tool_cpus) + ["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"]
    for _ in range(4):
        command += ["-threads", "1", "-t", str(args.seconds), "-i", clip]
    command += ["-filter_complex_threads", "1", "-filter_threads", "1", "-filter_complex",
                "[0:v]scale=640:360[a];[1:v]scale=640:360[b];[2:v]scale=640:360[c];[3:v]scale=640:360[d];"
                "[a][b][c][d]xstack=inputs=4:layout=0_0|w0_0|0_h0|w0_h0",
                "-threads", "1", "-c:v", "mpeg4", "-q:v", "4", os.path.join(folder, "ffmpeg.m4v")]
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    began = time.monotonic()
    subprocess.run(command, check=True)
    wall = time.monotonic() - began
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return args.seconds * FPS, wall, cpu


def main():
    parser = argparse.ArgumentParser(description="A 4-camera view rendered as MPEG-4 beside ffmpeg.")
    parser.add_argument("--seconds", type=int, default=20)
    parser.add_argument("--record", type=int, default=25)
    parser.add_argument("--settle", type=float, default=5)
    parser.add_argument("--daemon-cpus", default="")
    parser.add_argument("--source-cpus", default="")
    parser.add_argument("--client-cpus", default="")
    parser.add_argument("--tool-cpus", default="")
    parser.add_argument("--data", default=os.path.join(rb.ROOT, "build", "recording-bench"))
    parser.add_argument("--perf", default="", help="perf record (DWARF call graphs) of the daemon over the window into this file")
    args = parser.parse_args()
    args.data = os.path.abspath(args.data)
    if not os.path.exists(rb.DAEMON):
        sys.exit("build the release daemon first: cmake --build --preset release --target voreltd vorelt_resource_files")
    if os.geteuid() != 0:
        sys.exit("run as root: the daemon is started as the user %s" % rb.DAEMON_USER)
    os.makedirs(args.data, exist_ok=True)
    clip = encode_clip(args.data)
    runs = os.path.join(args.data, "view-runs")
    shutil.rmtree(runs, ignore_errors=True)
    os.makedirs(os.path.join(runs, "voreltd"))
    os.makedirs(os.path.join(runs, "ffmpeg"))
    rb.log("the daemon rendering a view of 4 cameras")
    frames, window, idle, busy = run_daemon(os.path.join(runs, "voreltd"), clip, args)
    rb.log("ffmpeg composing the same frames")
    tool_frames, tool_wall, tool_cpu = run_tool(os.path.join(runs, "ffmpeg"), clip, args)

    ours_rate = frames / window
    ours_cpu = (busy - idle) * window / frames if frames > 0 else float("nan")
    tool_rate = tool_frames / tool_wall
    tool_cpu_per_frame = tool_cpu / tool_frames
    print()
    print("4 cameras of 1080p H.264 into one 1280x720 MPEG-4 stream, %d s window" % args.seconds)
    print("%-28s %7.1f frames/s  %7.2f CPU ms/frame  %7.1f frames per CPU second" % (
        "ffmpeg -threads 1 (baseline)", tool_rate, tool_cpu_per_frame * 1000, 1 / tool_cpu_per_frame))
    print("%-28s %7.1f frames/s  %7.2f CPU ms/frame  %7.1f frames per CPU second  (asked %d frames/s; "
          "recording alone %.2f cores, with the view %.2f)" % (
              "voreltd view stream", ours_rate, ours_cpu * 1000, 1 / ours_cpu if ours_cpu > 0 else float("nan"),
              FPS, idle, busy))
    ratio = tool_cpu_per_frame / ours_cpu if ours_cpu > 0 else float("nan")
    print("ratio of the rates per CPU second: %.2f x ffmpeg's (goal >= 0.8); stream rate %.2f of the asked %d" % (
        ratio, ours_rate / FPS, FPS))


if __name__ == "__main__":
    main()
