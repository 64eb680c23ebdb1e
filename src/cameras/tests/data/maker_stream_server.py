"""The own stream of a camera maker for the driver tests: binds 127.0.0.1 on a free port, prints the
port on its first line and exits by itself after the given number of seconds (default 60).

Usage: maker_stream_server.py --kind mobotix|vlxkam [--user U] [--password P] [--corrupt-first]
                              [--huge-first] [SECONDS]

Every request but /log must carry the Basic login; one without it gets the challenge.
  mobotix  /control/faststream.jpg: a multipart stream of a JPEG test picture (made once with ffmpeg)
           at 10 pictures a second, each followed by an FF ED audio segment of length 334 (320 A-law
           samples, all 0x55).
  vlxkam   /GetStream.cgi: packets of a 20-byte header (magic "3297", kind at 5, payload length
           shifted left by one at 12-14): a stream info packet (320x240), then the JPEG test picture
           as kind 1, then as kind 2, alternating, 10 a second, with a packet of kind 7 between.
           --corrupt-first: the first stream sends one picture, then a header without the magic.
           --huge-first: the first stream announces a payload of 6 MiB and sends bytes without end.
  anything else "OK".
/log answers, one a line, "<target>" for each request that passed the login, "login-in-target
<target>" for each target that carried the user or the password, and "refused <target>" for each
request without the login.
"""
import argparse
import base64
import http.server
import os
import socketserver
import struct
import subprocess
import threading
import time


def test_picture():
    return subprocess.run(["/usr/bin/ffmpeg", "-nostdin", "-loglevel", "quiet", "-f", "lavfi", "-i",
                           "testsrc=size=320x240:rate=1", "-frames:v", "1", "-c:v", "mjpeg", "-f", "mjpeg",
                           "-"], check=True, capture_output=True).stdout


def packet(kind, payload, announced=None):
    length = len(payload) if announced is None else announced
    word = (length << 1) & 0xFFFFFF
    header = b"3297" + bytes([0, kind]) + bytes(6) + struct.pack("<I", word)[:3] + bytes(5)
    return header + payload


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    options = None
    picture = b""
    log = []
    streams = 0
    lock = threading.Lock()

    def log_message(self, *args):
        pass

    def note(self, line):
        with Handler.lock:
            Handler.log.append(line)

    def answer(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        o = Handler.options
        target = self.path
        if target == "/log":
            with Handler.lock:
                text = "".join(line + "\n" for line in Handler.log)
            return self.answer(200, text.encode())
        if o.user + ":" in target or "@" in target.split("?")[0] or o.password in target:
            self.note("login-in-target " + target)
        expected = "Basic " + base64.b64encode((o.user + ":" + o.password).encode()).decode()
        if self.headers.get("Authorization", "") != expected:
            self.note("refused " + target)
            return self.answer(401, b"", [("WWW-Authenticate", 'Basic realm="makercam"')])
        self.note(target)
        path = target.split("?")[0]
        try:
            if o.kind == "mobotix" and path == "/control/faststream.jpg":
                return self.mobotix()
            if o.kind == "vlxkam" and path == "/GetStream.cgi":
                return self.vlxkam()
        except OSError:
            return
        self.answer(200, b"OK")

    def mobotix(self):
        self.send_response(200)
        self.send_header("Content-Type", "multipart/x-mixed-replace; boundary=frame")
        self.end_headers()
        segment = b"\xff\xed" + struct.pack(">H", 334) + bytes(12) + b"\x55" * 320
        while True:
            part = b"--frame\r\nContent-Type: image/jpeg\r\n\r\n" + Handler.picture + segment + b"\r\n"
            self.wfile.write(part)
            self.wfile.flush()
            time.sleep(0.1)

    def vlxkam(self):
        with Handler.lock:
            Handler.streams += 1
            first = Handler.streams == 1
        o = Handler.options
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.end_headers()
        info = bytes(10) + struct.pack("<HH", 320, 240)
        self.wfile.write(packet(0, info))
        if first and o.huge_first:
            self.wfile.write(packet(1, b"", announced=6 << 20))
            while True:
                self.wfile.write(bytes(65536))
        kinds = [1, 2]
        count = 0
        while True:
            self.wfile.write(packet(kinds[count % 2], Handler.picture))
            self.wfile.write(packet(7, b"xyz"))
            self.wfile.flush()
            count += 1
            if first and o.corrupt_first:
                self.wfile.write(b"9999" + bytes(16))
                self.wfile.flush()
                time.sleep(5)
                return
            time.sleep(0.1)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # a client that leaves in the middle of a stream


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kind", choices=["mobotix", "vlxkam"], required=True)
    parser.add_argument("--user", default="cam")
    parser.add_argument("--password", default="p@ss/w#rd")
    parser.add_argument("--corrupt-first", action="store_true")
    parser.add_argument("--huge-first", action="store_true")
    parser.add_argument("lifetime", nargs="?", type=float, default=60.0)
    Handler.options = parser.parse_args()
    Handler.picture = test_picture()
    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    threading.Timer(Handler.options.lifetime, lambda: os._exit(0)).start()
    server.serve_forever()


main()
