#!/usr/bin/python3
# Plays a gst-launch-1.0 pipeline given as gst-launch-1.0's arguments, the way gst-launch-1.0 parses
# them, with playbin's picture and sound going nowhere: prints "played" and exits 0 once three
# seconds have played, exits 1 on an error, the stream's end or 15 s without that.
import sys
import time

import gi

gi.require_version("Gst", "1.0")
from gi.repository import Gst  # noqa: E402


def quoted(argument):
    name, equals, value = argument.partition("=")
    return name + equals + '"' + value.replace('"', '\\"') + '"' if equals else argument


def main():
    Gst.init(None)
    pipeline = Gst.parse_launch(" ".join(quoted(argument) for argument in sys.argv[1:]))
    if pipeline.find_property("video-sink") is not None:
        pipeline.set_property("video-sink", Gst.ElementFactory.make("fakesink"))
        pipeline.set_property("audio-sink", Gst.ElementFactory.make("fakesink"))
    pipeline.set_state(Gst.State.PLAYING)
    bus = pipeline.get_bus()
    deadline = time.monotonic() + 15
    status = 1
    while time.monotonic() < deadline:
        message = bus.timed_pop_filtered(200 * Gst.MSECOND, Gst.MessageType.ERROR | Gst.MessageType.EOS)
        if message is not None:
            if message.type == Gst.MessageType.ERROR:
                print("error:", message.parse_error()[0].message)
            else:
                print("ended")
            break
        known, position = pipeline.query_position(Gst.Format.TIME)
        if known and position >= 3 * Gst.SECOND:
            print("played")
            status = 0
            break
    pipeline.set_state(Gst.State.NULL)
    return status


if __name__ == "__main__":
    sys.exit(main())
