#!/usr/bin/python3
# The loopback RTSP sources of the recording benchmark: one process that serves the same pre-encoded
# H.264 clip (an MP4 file) on N mount points /s0 ... /s<N-1>, over RTP interleaved in the RTSP
# connection (TCP), without login. Every client gets its own replay from the start of the clip,
# paced by the clip's time stamps; nothing is encoded here, so the sources cost little.
#
#   rtsp_replay_source.py --clip FILE --streams N [--port P] [--status FILE] [--lifetime S]
#
# It prints its port on the first line of its output. Every second, and once more when it ends, it
# writes the status file: one line per mount point, "<mount> <frames sent> <bytes sent> <clients>",
# counted at the payloader's input (one buffer is one picture). It ends after --lifetime seconds or
# on SIGTERM: it then stops handing pictures to the payloaders (those are neither sent nor counted)
# and gives the clients a second to read what is on its way before it closes their connections, so
# that every counted picture was sent. Must run with the system's python3, which has the GStreamer
# bindings.
import argparse
import os
import signal
import sys
import threading

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstRtsp", "1.0")
gi.require_version("GstRtspServer", "1.0")
from gi.repository import GLib, Gst, GstRtsp, GstRtspServer  # noqa: E402

LOOPBACK = "127.0.0.1"
LAUNCH = ("( filesrc location=\"{clip}\" ! qtdemux ! h264parse ! video/x-h264,stream-format=avc,alignment=au"
          " ! rtph264pay name=pay0 pt=96 config-interval=-1 )")


class Counters:
    """Pictures and bytes handed to the payloader per mount point; written by the streaming threads,
    read by the main loop."""

    def __init__(self, mounts):
        self.lock = threading.Lock()
        self.frames = {mount: 0 for mount in mounts}
        self.bytes = {mount: 0 for mount in mounts}
        self.clients = {mount: 0 for mount in mounts}
        self.stopping = False

    def count(self, mount, size):
        """Whether the picture goes on; counts it when it does."""
        with self.lock:
            if self.stopping:
                return False
            self.frames[mount] += 1
            self.bytes[mount] += size
            return True

    def stop(self):
        with self.lock:
            self.stopping = True

    def add_client(self, mount):
        with self.lock:
            self.clients[mount] += 1

    def write(self, path):
        with self.lock:
            lines = ["%s %d %d %d\n" % (mount, self.frames[mount], self.bytes[mount], self.clients[mount])
                     for mount in self.frames]
        temporary = path + ".new"
        with open(temporary, "w") as out:
            out.writelines(lines)
        os.replace(temporary, path)


def watch_media(counters, mount):
    def probe(pad, info):
        buffer = info.get_buffer()
        if counters.count(mount, buffer.get_size() if buffer is not None else 0):
            return Gst.PadProbeReturn.OK
        return Gst.PadProbeReturn.DROP

    def configure(factory, media):
        counters.add_client(mount)
        payloader = media.get_element().get_by_name("pay0")
        payloader.get_static_pad("sink").add_probe(Gst.PadProbeType.BUFFER, probe)

    return configure


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--clip", required=True)
    parser.add_argument("--streams", type=int, required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--status", default="")
    parser.add_argument("--lifetime", type=int, default=3600)
    args = parser.parse_args()

    Gst.init(None)
    mounts = ["/s%d" % index for index in range(args.streams)]
    counters = Counters(mounts)
    server = GstRtspServer.RTSPServer()
    server.set_address(LOOPBACK)
    server.set_service(str(args.port))
    # Many clients connect at once when the recorder starts.
    server.set_backlog(max(5, args.streams))
    for mount in mounts:
        factory = GstRtspServer.RTSPMediaFactory()
        factory.set_launch(LAUNCH.format(clip=args.clip))
        factory.set_shared(False)
        factory.set_protocols(GstRtsp.RTSPLowerTrans.TCP)
        factory.connect("media-configure", watch_media(counters, mount))
        server.get_mount_points().add_factory(mount, factory)
    if server.attach(None) == 0:
        print("0", flush=True)
        return 1
    print(server.get_bound_port(), flush=True)

    def write_status():
        if args.status:
            counters.write(args.status)
        return True

    loop = GLib.MainLoop()

    def stop():
        counters.stop()
        write_status()
        GLib.timeout_add_seconds(1, loop.quit)
        return False

    GLib.timeout_add_seconds(1, write_status)
    GLib.timeout_add_seconds(args.lifetime, stop)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, stop)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGINT, stop)
    loop.run()
    write_status()
    return 0


if __name__ == "__main__":
    sys.exit(main())
