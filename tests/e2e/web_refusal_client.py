#!/usr/bin/python3
# A crafted settings-page client (Debian's python3-websockets) for the refusal test: under a login that
# lacks the rights, it asks the settings menu and the system menu for every window that changes the
# recorder, then answers each window that came, and each such window of an administrator's page by its
# id whether it came or not, with every click, change and submit that the page's script could send.
# Prints a "WINDOW <login> <opener> <ids>" line per request (the windows that opened for it) and
# "OK"/"FAIL" lines for the checks; exits 0 when every check passed. Every wait is bounded.
import argparse
import asyncio
import base64
import html.parser
import json
import sys
import time

import websockets

failures = 0

# The windows that change something, with the element ids of their buttons and fields.
CHANGING = {
    "adduserdialog": ["ok", "name", "password", "password2", "group", "admin"],
    "addgroupdialog": ["ok", "name", "c_live", "c_setup", "c_users"],
    "groupsettings": ["removemembers", "removegroup", "addmember", "members", "ok", "apply"],
    "addgroupmemberdialog": ["ok", "users"],
    "usersettings": ["remove", "ok", "apply", "password", "admin", "group"],
    "confirmuserremove": ["yes", "ok"],
    "adddevicedialog": ["ok", "type"],
    "addnetworkcameradialog": ["ok", "type", "count", "host"],
    "devicesettings": ["remove", "ok", "apply"],
    "confirmdeviceremove": ["yes", "ok"],
    "networkcamerasettings": ["remove", "replace", "addanalyzer", "linkbuttons", "ok", "apply"],
    "networkcamerassettings": ["add", "refresh", "networkinterface", "foundcameras"],
    "confirmcameraremove": ["yes", "ok"],
    "replacecameradialog": ["ok", "type"],
    "addanalyzerdialog": ["ok", "type"],
    "linkbuttonsdialog": ["ok", "buttons"],
    "addrecordingspacedialog": ["ok", "space", "size"],
    "recordingspaceconfirm": ["ok", "yes", "apply"],
    "confirmrecordingspaceremove": ["yes", "ok"],
    "recordingSpace": ["remove", "add", "ok", "apply", "size"],
    "restart": ["yes", "ok", "restart"],
    "certwarningdialog": ["accept", "yes", "ok", "trust"],
}

# The grids of those windows whose submission carries rows: the rows sent hold every field's value.
GRIDS = {
    "networkcamerassettings": "foundcameras",
}


def report(check, ok, why=""):
    global failures
    if not ok:
        failures += 1
    print(("OK " if ok else "FAIL ") + check + ("" if ok else ": " + why), flush=True)


def basic(login):
    return "Basic " + base64.b64encode(login.encode()).decode()


class Forms(html.parser.HTMLParser):
    """The windows, contents and elements of a window's HTML: (window, content, element, type, tag)."""

    def __init__(self):
        super().__init__()
        self.stack = []
        self.found = []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        top = dict(self.stack[-1]) if self.stack else {"window": "", "content": ""}
        if "data-window" in attrs:
            top["window"] = attrs["data-window"]
        if "data-content" in attrs:
            top["content"] = attrs["data-content"]
        if "data-element" in attrs:
            self.found.append((top["window"], top["content"], attrs["data-element"], attrs.get("data-type", ""), tag))
        if tag not in ("input", "br", "img", "hr", "meta", "link", "col", "area", "source"):
            self.stack.append(top)

    def handle_endtag(self, tag):
        if self.stack and tag not in ("input", "br", "img", "hr", "meta", "link", "col", "area", "source"):
            self.stack.pop()


def value_for(element):
    """What a person would type into a field of that id: a valid account, a camera count, a type key."""
    if "pass" in element:
        return "Intruder-Pass1"
    if element in ("count", "size"):
        return "1"
    if element in ("name", "user"):
        return "intruder"
    if element == "host":
        return "127.0.0.1"
    if element == "ipaddress":
        return "127.0.0.3"
    if element.startswith("c_") or element == "admin":
        return "true"
    return "rtsp"


class Page:
    def __init__(self, port, login, path):
        self.port = port
        self.login = login
        self.path = path
        self.socket = None
        self.windows = {}

    async def open(self):
        self.socket = await websockets.connect("ws://127.0.0.1:%d%s" % (self.port, self.path),
                                               extra_headers={"Authorization": basic(self.login)}, max_size=None)

    async def send(self, message):
        await self.socket.send(json.dumps(message))

    def take(self, text):
        """Notes the windows and elements a message shows; the window ids it opened."""
        try:
            message = json.loads(text)
        except ValueError:
            return []
        shown = []
        texts = []

        def walk(value):
            if isinstance(value, dict):
                for item in value.values():
                    walk(item)
            elif isinstance(value, list):
                for item in value:
                    walk(item)
            elif isinstance(value, str):
                texts.append(value)

        walk(message)
        for value in texts:
            if "data-window" in value:
                forms = Forms()
                forms.feed(value)
                for window, content, element, type_, tag in forms.found:
                    self.windows.setdefault(window, set()).add((content, element, type_, tag))
                for window in {f[0] for f in forms.found}:
                    shown.append(window)
                # A window without elements still counts.
                for part in value.split('data-window="')[1:]:
                    window = part.split('"', 1)[0]
                    if window not in shown:
                        shown.append(window)
        return shown

    async def until(self, accept, timeout=20):
        """Reads until accept takes a message; every window shown meanwhile, or None on time-out."""
        shown = []
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                text = await asyncio.wait_for(self.socket.recv(), deadline - time.monotonic())
            except (asyncio.TimeoutError, websockets.ConnectionClosed):
                return None
            if isinstance(text, bytes):
                continue
            came = self.take(text)
            shown += came
            if accept(text, came):
                return shown
        return None

    async def barrier(self):
        """The about window, which the page opens after everything sent before: what came meanwhile."""
        await self.send({"messagetype": "systemmenu", "id": "info"})
        shown = await self.until(lambda text, came: "info" in came)
        await self.send({"messagetype": "window", "windowId": "info", "controlType": "closed"})
        return None if shown is None else [w for w in shown if w != "info"]

    async def answer(self, window, elements):
        """Every reply the page's script could send to the window: clicks, changes and a filled submit."""
        seen = self.windows.get(window, set())
        contents = sorted({c for c, _, _, _ in seen} | {"", window, "content", "main"})
        ids = sorted({e for _, e, _, _ in seen} | set(elements))
        values = {e: value_for(e) for e in ids}
        for content in contents:
            for element in ids:
                for control in ("click", "change"):
                    await self.send({"messagetype": "window", "windowId": window, "contentId": content,
                                     "elementId": element, "controlType": control, "arg": value_for(element)})
            await self.send({"messagetype": "window", "windowId": window, "contentId": content,
                             "controlType": "submit", "arg": values})
            if window in GRIDS:
                row = dict(values, ipaddress=value_for("ipaddress"), type="0")
                await self.send({"messagetype": "window", "windowId": window, "contentId": content,
                                 "controlType": "submit", "arg": {GRIDS[window]: [row]}})


async def settings_checks(args):
    page = Page(args.port, args.login, "/websettings")
    await page.open()
    allowed = args.allowed
    first = await page.until(lambda text, came: bool(came))
    report(args.login + ": the settings page shows a window", first is not None, str(first))
    first = first or []
    openers = [
        ("add user", {"messagetype": "menu", "command": "add", "id": "users"}),
        ("add group", {"messagetype": "menu", "command": "add", "id": "groups"}),
        ("user settings", {"messagetype": "menu", "command": "go", "submenu": "users", "id": args.user}),
        ("group settings", {"messagetype": "menu", "command": "go", "submenu": "groups", "id": args.group}),
        ("add device", {"messagetype": "menu", "command": "add", "id": "devices"}),
        ("add network camera", {"messagetype": "menu", "command": "add", "id": "networkCameras"}),
        ("camera settings", {"messagetype": "menu", "command": "go", "submenu": "networkCameras",
                             "id": args.camera}),
        ("camera search", {"messagetype": "menu", "command": "go", "submenu": "networkCameras", "id": ""}),
        ("network connections", {"messagetype": "menu", "command": "go", "submenu": "networkConnections",
                                 "id": ""}),
        ("device settings", {"messagetype": "menu", "command": "go", "submenu": "devices", "id": args.camera}),
        ("storage", {"messagetype": "menu", "command": "go", "submenu": "recordingSpaces", "id": "a"}),
        ("add storage", {"messagetype": "menu", "command": "add", "id": "recordingSpaces"}),
        ("storage ok", {"messagetype": "menu", "command": "ok"}),
        ("button settings", {"messagetype": "menu", "command": "go", "submenu": "buttons", "id": args.button}),
        ("counter settings", {"messagetype": "menu", "command": "go", "submenu": "counters", "id": args.counter}),
        ("restart", {"messagetype": "systemmenu", "id": "restart"}),
    ]
    for name, opener in openers:
        await page.send(opener)
        shown = await page.barrier() if allowed else []
        if shown is None:
            report(args.login + ": " + name + " is answered", False, "no answer")
            continue
        print("WINDOW %s %s %s" % (args.login, name.replace(" ", "_"), ",".join(shown) or "-"), flush=True)
        # A settings window may be shown to read; its dialogs that add, remove or apply may not open.
        opened = [w for w in shown if w in CHANGING and not w.endswith("settings") and w != "recordingSpace"]
        if not args.probe:
            report(args.login + ": " + name + " opens no changing window", not opened, ",".join(opened))
        for window in shown if args.probe else []:
            await page.send({"messagetype": "window", "windowId": window, "controlType": "closed"})
        # Whatever came is answered as an administrator's page would be, and closed again.
        # Only the changing windows: the login may use the others (the global settings with the setup
        # right), and the no-rights dialog's own buttons leave the page.
        for window in [] if args.probe else [w for w in shown if w in CHANGING]:
            await page.answer(window, CHANGING[window])
        for window in [] if args.probe else shown:
            await page.send({"messagetype": "window", "windowId": window, "controlType": "closed"})
    # Windows of an administrator's page, answered by their ids though this page never showed them.
    for window, elements in [] if args.probe else CHANGING.items():
        await page.answer(window, elements)
    if allowed:
        report(args.login + ": every crafted reply was taken in", await page.barrier() is not None)
    else:
        # The one window of a page the login may not use is its no-rights dialog; its back button
        # answers after everything sent before it.
        await page.send({"messagetype": "window", "windowId": "errorDialog", "contentId": "errorcontent",
                         "elementId": "back", "controlType": "click"})
        got = await page.until(lambda text, came: not came)
        report(args.login + ": every crafted reply was taken in", got is not None)
    await page.socket.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--login", required=True)
    parser.add_argument("--allowed", action="store_true", help="the login may use the settings page")
    parser.add_argument("--probe", action="store_true", help="only tell which windows open, answering none")
    parser.add_argument("--user", required=True, help="another account, as the settings menu names it")
    parser.add_argument("--group", required=True)
    parser.add_argument("--camera", required=True)
    parser.add_argument("--button", default="")
    parser.add_argument("--counter", default="")
    args = parser.parse_args()
    try:
        asyncio.run(asyncio.wait_for(settings_checks(args), 240))
    except asyncio.TimeoutError:
        report("the client finished in time", False)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
