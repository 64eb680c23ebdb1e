#!/usr/bin/python3
# The browser side of the live view's end-to-end test, spoken with Debian's python3-websockets: the
# view page and its picture connection, a seek into the past, a clip export read back by ffprobe,
# the refusal of a login without the live right, and event notifications. Prints one "OK <check>" or
# "FAIL <check>: <why>" line per check; exits 0 when every check passed. Every wait is bounded.
import argparse
import asyncio
import base64
import json
import re
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

import websockets

failures = 0


def report(check, ok, why=""):
    global failures
    if not ok:
        failures += 1
    print(("OK " if ok else "FAIL ") + check + ("" if ok else ": " + why), flush=True)


def basic(login):
    return "Basic " + base64.b64encode(login.encode()).decode()


class Page:
    """One view page and, once its id came, its picture connection."""

    def __init__(self, port, login):
        self.port = port
        self.headers = {"Authorization": basic(login)}
        self.view = None
        self.images = None
        self.id = None

    async def open(self):
        self.view = await websockets.connect("ws://127.0.0.1:%d/webview" % self.port, extra_headers=self.headers,
                                             max_size=None)

    async def command(self, type_, what, arg1=None, arg2=None, on=None):
        message = {"messagetype": "view", "type": type_, "what": what}
        if arg1 is not None:
            message["arg1"] = arg1
        if arg2 is not None:
            message["arg2"] = arg2
        await (on or self.view).send(json.dumps(message))

    async def wait_view(self, kind, timeout=20, accept=lambda m: True):
        """The next view message of that type that accept takes; None when none came in time."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                text = await asyncio.wait_for(self.view.recv(), deadline - time.monotonic())
            except (asyncio.TimeoutError, websockets.ConnectionClosed):
                return None
            message = json.loads(text)
            if message.get("type") == kind and accept(message):
                return message
            if message.get("type") == "notification":
                print("NOTE " + json.dumps(message), flush=True)
        return None

    async def open_images(self):
        self.images = await websockets.connect("ws://127.0.0.1:%d/webviewimages?webview=%d" % (self.port, self.id),
                                               extra_headers=self.headers, max_size=None)

    async def picture(self, timeout=20):
        """The next picture: (uuid, encoding, JPEG bytes); None when none came in time."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                frame = await asyncio.wait_for(self.images.recv(), deadline - time.monotonic())
            except (asyncio.TimeoutError, websockets.ConnectionClosed):
                return None
            if isinstance(frame, bytes):
                continue
            message = json.loads(frame)
            if message.get("type") != "image":
                continue
            if message["encoding"] == "binary":
                jpeg = await asyncio.wait_for(self.images.recv(), 10)
                if not isinstance(jpeg, bytes):
                    return (message["uuid"], "binary-without-frame", b"")
                return (message["uuid"], "binary", jpeg)
            return (message["uuid"], "base64", base64.b64decode(message.get("data", "")))
        return None


async def view_checks(args):
    page = Page(args.port, args.login)
    await page.open()
    first = await page.wait_view("id")
    report("the view page tells its id", first is not None and first["id"] > 0, str(first))
    if first is None:
        return
    page.id = first["id"]
    menu = await page.wait_view("menu")
    report("the live menu comes", menu is not None and '<menu id="livemenu"' in menu["xml"] and
           'type="grid" rows="1" cols="1" selected="true"' in menu["xml"], str(menu))

    await page.command("set", "allcameras")
    await page.command("get", "cameras")
    cameras = await page.wait_view("cameras")
    uuids = [c["uuid"] for c in cameras["cameras"]] if cameras else []
    report("every camera is on the page", args.camera in uuids, str(cameras))

    await page.open_images()
    await page.command("set", "size", 320, 240, on=page.images)
    await page.command("set", "base64", False, on=page.images)
    await page.command("set", "interval", 200, on=page.images)
    await page.command("get", "images", on=page.images)
    got = None
    for _ in range(20):
        got = await page.picture()
        if got is None or (got[0] == args.camera and got[1] == "binary"):
            break
    report("a live tile gets a JPEG in a binary frame",
           got is not None and got[1] == "binary" and got[2][:2] == b"\xff\xd8", str(got and got[:2]))
    await page.command("set", "base64", True, on=page.images)
    for _ in range(20):
        got = await page.picture()
        if got is None or got[1] == "base64":
            break
    report("a live tile gets a JPEG in base64",
           got is not None and got[1] == "base64" and got[2][:2] == b"\xff\xd8", str(got and got[:2]))

    # Another user's picture connection on this page is closed unanswered.
    try:
        other = await websockets.connect("ws://127.0.0.1:%d/webviewimages?webview=%d" % (args.port, page.id),
                                         extra_headers={"Authorization": basic(args.other)}, open_timeout=10)
        await other.close()
        report("another user's picture connection is closed unanswered", False, "it opened")
    except (websockets.InvalidHandshake, websockets.ConnectionClosed, OSError, asyncio.TimeoutError, EOFError):
        report("another user's picture connection is closed unanswered", True)

    # Status lines while live, for the active camera only.
    await page.command("set", "activecameras", [args.camera])
    await page.command("set", "showstatus", True)
    status = await page.wait_view("status", timeout=10)
    report("live status lines come for the active camera",
           status is not None and status["camera"] == args.camera and status["status"] != "", str(status))
    await page.command("set", "showstatus", False)
    await page.command("set", "activecameras", [])

    # Burst of zooms: merged, and bounded at the top scale.
    for _ in range(3):
        await page.command("cmd", "zoomtimeline", 1)
    zoom = await page.wait_view("zoomstarted")
    report("a zoom tells its ratio", zoom is not None and float(zoom["scale"]) > 1, str(zoom))

    # A seek into the past plays the recording there.
    past = int(time.time()) - args.seek_back
    await page.command("cmd", "stop")
    await page.command("cmd", "seekto", past * 1000)
    stamp = await page.wait_view("time", accept=lambda m: abs(m["time"] - past) <= 5)
    report("a seek into the past moves the position there", stamp is not None, "no time near %d" % past)
    await page.command("cmd", "play")
    # The seek's own state (stopped) may come first.
    state = await page.wait_view("state", accept=lambda m: m["speed"] != 0)
    report("play in the past plays at speed 1", state is not None and state["speed"] == 1, str(state))
    await page.command("get", "images", on=page.images)
    recorded = None
    for _ in range(10):
        recorded = await page.picture()
        if recorded is None or recorded[0] == args.camera:
            break
    report("the tile shows a recorded picture", recorded is not None and recorded[2][:2] == b"\xff\xd8",
           str(recorded and recorded[:2]))
    await asyncio.sleep(2.5)

    # A clip of the recording, confirmed in the export dialog, downloaded and read by ffprobe.
    await page.command("cmd", "createclip", {"begin": past, "end": past + 4, "cameras": [args.camera]})
    dialog = await page.wait_view("command", accept=lambda m: m["message"].get("command") == "opendialog"
                                  and 'data-window="savevideo"' in m["message"].get("param", ""))
    report("a clip export opens its dialog", dialog is not None, "no export dialog")
    found = re.search(r'data-content="([^"]*)"', dialog["message"]["param"]) if dialog else None
    await page.view.send(json.dumps({"messagetype": "window", "windowId": "savevideo",
                                     "contentId": found.group(1) if found else "", "controlType": "submit",
                                     "arg": {"quality": "50", "resolution": "352x288"}}))
    # The progress dialog's link gets the clip's address once the last frame is written.
    link = await page.wait_view("window", timeout=120,
                                accept=lambda m: m["message"].get("window") == "clipprogress"
                                and m["message"].get("element") == "cliplink" and m["message"].get("attr") == "url")
    url = link["message"]["value"] if link else ""
    report("a clip export finishes with a download link", url.startswith("/webvideoclip/") and url.endswith(".mp4"),
           str(link))
    if link is not None:
        request = urllib.request.Request("http://127.0.0.1:%d%s" % (args.port, url),
                                         headers=page.headers)
        # The link comes with the last frame; the server offers the clip once its file is closed.
        deadline = time.monotonic() + 20
        while True:
            try:
                answer = urllib.request.urlopen(request, timeout=30)
                break
            except urllib.error.HTTPError as error:
                if error.code != 404 or time.monotonic() > deadline:
                    raise
                await asyncio.sleep(0.1)
        with answer, tempfile.NamedTemporaryFile(suffix=".mp4") as out:
            out.write(answer.read())
            out.flush()
            probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_type",
                                    "-of", "csv=p=0", out.name], capture_output=True, text=True, timeout=60)
            report("ffprobe reads the downloaded clip", probe.returncode == 0 and "video" in probe.stdout,
                   probe.stdout + probe.stderr)

    # Back to live: the playback is logged.
    await page.command("cmd", "live")
    state = await page.wait_view("state")
    report("live goes live", state is not None and state["speed"] == 2147483647, str(state))
    await asyncio.sleep(1)
    await page.images.close()
    await page.view.close()


async def refusal_checks(args):
    page = Page(args.port, args.login)
    await page.open()
    seen = []
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline:
        try:
            seen.append(json.loads(await asyncio.wait_for(page.view.recv(), deadline - time.monotonic())))
        except (asyncio.TimeoutError, websockets.ConnectionClosed):
            break
    kinds = [m.get("type") for m in seen]
    report("a login without the live right gets no view", "id" not in kinds and "cameras" not in kinds, str(kinds))
    dialogs = [m for m in seen if m.get("type") == "command" and m.get("message", {}).get("command") == "opendialog"]
    report("a login without the live right gets the no-rights dialog", len(dialogs) == 1, str(kinds))
    await page.view.close()
    # A picture connection that names no view page is closed unanswered.
    try:
        socket = await websockets.connect("ws://127.0.0.1:%d/webviewimages?webview=987654" % args.port,
                                          extra_headers=page.headers, open_timeout=10)
        await socket.close()
        report("a picture connection naming no view page is closed unanswered", False, "it opened")
    except (websockets.InvalidHandshake, websockets.ConnectionClosed, OSError, asyncio.TimeoutError, EOFError):
        report("a picture connection naming no view page is closed unanswered", True)


async def notification_checks(args):
    socket = await websockets.connect("ws://127.0.0.1:%d/webnotifications" % args.port,
                                      extra_headers={"Authorization": basic(args.login)})
    print("READY", flush=True)
    told = None
    kinds = []
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        try:
            message = json.loads(await asyncio.wait_for(socket.recv(), deadline - time.monotonic()))
        except (asyncio.TimeoutError, websockets.ConnectionClosed):
            break
        kinds.append(message.get("event", {}).get("type"))
        if message.get("event", {}).get("type") == "text":
            told = message["event"]
            break
    if args.expect_plate:
        report("a plate is told to a login that may read plates", "plate" in kinds, str(kinds))
    else:
        report("a plate is not told to a login that may not read plates", "plate" not in kinds, str(kinds))
    report("an event text becomes a notification",
           told is not None and told["description"] == args.text.replace("_", " ") and told["topic"] == "",
           str(told))
    await socket.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["view", "refusal", "notifications"])
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--login", required=True, help="user:password")
    parser.add_argument("--camera", default="")
    parser.add_argument("--other", default="", help="another user:password")
    parser.add_argument("--seek-back", type=int, default=20)
    parser.add_argument("--text", default="")
    parser.add_argument("--expect-plate", action="store_true", help="the login may read plates")
    args = parser.parse_args()
    checks = {"view": view_checks, "refusal": refusal_checks, "notifications": notification_checks}[args.mode]
    try:
        asyncio.run(asyncio.wait_for(checks(args), 300))
    except Exception as error:  # any failure to talk ends the run as a failed check
        report("the " + args.mode + " run", False, repr(error))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
