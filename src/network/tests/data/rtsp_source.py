#!/usr/bin/python3
# A local RTSP source for the RTSP client's interop tests, built on the GStreamer RTSP server library:
# it serves test pictures as H.264 with PCMU audio (/h264), MPEG-4 (/mpeg4) and MJPEG (/mjpeg), on
# 127.0.0.1 only, behind Basic or Digest login. It prints its port on the first line of its output
# and ends by itself after the given number of seconds, or on SIGTERM.
#
#   rtsp_source.py [--port N] [--auth basic|digest|none] [--user U] [--password P] [--lifetime S]
#                  [--report-rtcp] [--picture ball|left-ball|bar] [--mount PATH=h264|mpeg4|mjpeg ...]
#
# --mount serves one of the streams at a further path as well, such as a camera maker's stream path
# ("/axis-media/media.amp=h264"); it may be given more than once.
#
# --picture chooses what the H.264 and MJPEG streams show: "ball" (the default) a ball moving all over
# the picture, "left-ball" the same ball kept in the left half of a black picture, "bar" a full-height
# white bar moving left to right that wraps round at the right edge. SIGUSR1 turns the picture black,
# SIGUSR2 brings it back.
#
# With --report-rtcp it also prints "rtcp <hex>" for every RTCP packet a client sends it, so a test
# can see the client's receiver reports arrive; the test must then keep reading its output.
#
# Must run with the system's python3, which has the GObject bindings. Without the GStreamer modules
# or elements it needs, it prints "missing: ..." instead of a port and ends, so tests can skip.
import argparse
import os
import shutil
import signal
import sys
import tempfile

try:
    import gi

    gi.require_version("Gst", "1.0")
    gi.require_version("GstRtsp", "1.0")
    gi.require_version("GstRtspServer", "1.0")
    from gi.repository import GLib, Gst, GstRtsp, GstRtspServer
except (ImportError, ValueError) as error:
    print("missing: " + str(error), flush=True)
    sys.exit(0)

# Small pictures at 15 frames/s with a key frame every 15: a second of stream holds a key frame. The
# H.264 packets are kept short so that pictures are sent in fragments, and each MPEG-4 picture goes
# in packets of its own (the payloader would otherwise gather small pictures into one packet).
PICTURES = {
    "ball": "videotestsrc name=picture is-live=true pattern=ball ! video/x-raw,width=320,height=240,framerate=15/1",
    "left-ball": "videotestsrc name=picture is-live=true pattern=ball ! video/x-raw,width=160,height=240,"
    "framerate=15/1 ! videobox right=-160 fill=black",
    "bar": "videotestsrc name=picture is-live=true pattern=bar horizontal-speed=-4"
    " ! video/x-raw,width=320,height=240,framerate=15/1",
}
PIPELINES = {
    "/h264": "( {video} ! videoconvert ! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=15"
    " bitrate=2000 ! video/x-h264,profile=baseline ! rtph264pay name=pay0 pt=96 config-interval=1 mtu=500"
    " audiotestsrc is-live=true wave=sine ! audio/x-raw,rate=8000,channels=1 ! mulawenc"
    " ! rtppcmupay name=pay1 pt=0 )",
    "/mpeg4": "( filesrc location={mpeg4} ! mpeg4videoparse ! rtpmp4vpay name=pay0 pt=96 config-interval=1"
    " max-ptime=1 )",
    "/mjpeg": "( {video} ! videoconvert ! video/x-raw,format=I420 ! jpegenc quality=60"
    " ! rtpjpegpay name=pay0 pt=26 )",
}
ELEMENTS = ["videotestsrc", "audiotestsrc", "videoconvert", "x264enc", "rtph264pay", "mulawenc", "rtppcmupay",
            "avenc_mpeg4", "rtpmp4vpay", "jpegenc", "rtpjpegpay"]
LOOPBACK = "127.0.0.1"
# The MPEG-4 encoder refuses the time stamps that restart when the server starts playing a prepared
# live pipeline, so the MPEG-4 stream is encoded once at start into a file that the server sends.
MPEG4_ENCODE = ("videotestsrc num-buffers=150 pattern=ball ! video/x-raw,width=320,height=240,framerate=15/1"
                " ! videoconvert ! avenc_mpeg4 gop-size=15 bitrate=2000000 ! filesink location={mpeg4}")


def encode_mpeg4(path):
    pipeline = Gst.parse_launch(MPEG4_ENCODE.format(mpeg4=path))
    pipeline.set_state(Gst.State.PLAYING)
    message = pipeline.get_bus().timed_pop_filtered(30 * Gst.SECOND, Gst.MessageType.EOS | Gst.MessageType.ERROR)
    pipeline.set_state(Gst.State.NULL)
    return message is not None and message.type == Gst.MessageType.EOS


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--auth", choices=["basic", "digest", "none"], default="digest")
    parser.add_argument("--user", default="admin")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--lifetime", type=int, default=90)
    parser.add_argument("--report-rtcp", action="store_true")
    parser.add_argument("--picture", choices=sorted(PICTURES), default="ball")
    parser.add_argument("--mount", action="append", default=[])
    args = parser.parse_args()

    Gst.init(None)
    needed = ELEMENTS + (["videobox"] if args.picture == "left-ball" else [])
    absent = [name for name in needed if Gst.ElementFactory.find(name) is None]
    if absent:
        print("missing: GStreamer elements " + " ".join(absent), flush=True)
        return 0
    folder = tempfile.mkdtemp(prefix="rtsp_source.")
    try:
        return serve(args, os.path.join(folder, "test.m4v"))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def print_rtcp(session, buffer):
    found, info = buffer.map(Gst.MapFlags.READ)
    if found:
        print("rtcp " + bytes(info.data).hex(), flush=True)
        buffer.unmap(info)


def report_rtcp(factory, media):
    def prepared(media):
        for index in range(media.n_streams()):
            session = media.get_stream(index).get_rtpsession()
            if session is not None:
                session.connect("on-receiving-rtcp", print_rtcp)
    media.connect("prepared", prepared)


class Pictures:
    """The picture sources of the prepared media, for the signals that turn them black and back."""

    def __init__(self, pattern):
        self.pattern = pattern
        self.sources = []

    def configured(self, factory, media):
        source = media.get_element().get_by_name("picture")
        if source is not None:
            self.sources.append(source)

    def show(self, pattern):
        for source in self.sources:
            Gst.util_set_object_arg(source, "pattern", pattern)
        return GLib.SOURCE_CONTINUE


def serve(args, mpeg4):
    if not encode_mpeg4(mpeg4):
        print("0", flush=True)
        return 1
    server = GstRtspServer.RTSPServer()
    server.set_address(LOOPBACK)
    server.set_service(str(args.port))

    # The media's RTP and RTCP sockets are bound on loopback as well.
    pool = GstRtspServer.RTSPAddressPool()
    pool.add_range(LOOPBACK, LOOPBACK, 20000, 60000, 0)

    role = Gst.Structure.from_string(
        "user, media.factory.access=(boolean)true, media.factory.construct=(boolean)true")[0]
    mounts = server.get_mount_points()
    pictures = Pictures("bar" if args.picture == "bar" else "ball")
    mounted = dict(PIPELINES)
    for mount in args.mount:
        path, _, kind = mount.rpartition("=")
        mounted[path] = PIPELINES["/" + kind]
    for path, launch in mounted.items():
        factory = GstRtspServer.RTSPMediaFactory()
        factory.set_launch(launch.format(mpeg4=mpeg4, video=PICTURES[args.picture]))
        factory.set_shared(False)
        factory.set_address_pool(pool)
        factory.set_protocols(GstRtsp.RTSPLowerTrans.UDP | GstRtsp.RTSPLowerTrans.TCP)
        if args.auth != "none":
            factory.add_role_from_structure(role)
        if args.report_rtcp:
            factory.connect("media-configure", report_rtcp)
        factory.connect("media-configure", pictures.configured)
        mounts.add_factory(path, factory)

    if args.auth != "none":
        auth = GstRtspServer.RTSPAuth()
        token = GstRtspServer.RTSPToken()
        token.set_string("media.factory.role", "user")
        if args.auth == "basic":
            auth.set_supported_methods(GstRtsp.RTSPAuthMethod.BASIC)
            auth.add_basic(GstRtspServer.RTSPAuth.make_basic(args.user, args.password), token)
        else:
            auth.set_supported_methods(GstRtsp.RTSPAuthMethod.DIGEST)
            auth.set_realm("vorelt-test")
            auth.add_digest(args.user, args.password, token)
        server.set_auth(auth)

    if server.attach(None) == 0:
        print("0", flush=True)
        return 1
    print(server.get_bound_port(), flush=True)

    loop = GLib.MainLoop()
    GLib.timeout_add_seconds(args.lifetime, loop.quit)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGINT, loop.quit)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, pictures.show, "black")
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR2, pictures.show, pictures.pattern)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
