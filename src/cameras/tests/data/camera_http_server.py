"""A local camera for the stream and snapshot camera tests: binds 127.0.0.1 on a free port, prints
the port on its first line, and exits by itself after the given number of seconds, so a test that
dies cannot leave it running.

Usage: camera_http_server.py PICTURE_FOLDER [SECONDS]
The folder holds the JPEG pictures 0.jpg, 1.jpg, ... that the test made.

  /stream            multipart MJPEG: every picture in turn, one each 40 ms, until the client goes
  /stream/N          the same, but the connection closes after N pictures
  /snapshot.jpg      the first picture; so is /record/current.jpg
  /short             the first 4 bytes of the first picture
  /text              a page that is not a picture
  /basic/<path>      <path> after Basic login (user "cam", password "p@ss:w/rd")
  /digest/<path>     <path> after Digest login (MD5, qop auth; the same login)
  /requests          the request targets received so far, one a line, each followed by a blank and
                     the scheme of its Authorization header ("-" for none)
"""
import base64
import hashlib
import http.server
import os
import socketserver
import sys
import threading
import time

USER = "cam"
PASSWORD = "p@ss:w/rd"
REALM = "loopcam"
NONCE = "5f2b1a9c0d"


def md5(text):
    return hashlib.md5(text.encode()).hexdigest()


def digest_fields(header):
    fields = {}
    for item in header.split(","):
        if "=" in item:
            name, value = item.strip().split("=", 1)
            fields[name.strip()] = value.strip().strip('"')
    return fields


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    pictures = []
    requests = []
    lock = threading.Lock()

    def log_message(self, *args):
        pass

    def answer(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def basic_ok(self, header):
        expected = base64.b64encode((USER + ":" + PASSWORD).encode()).decode()
        return header == "Basic " + expected

    def digest_ok(self, header):
        if not header.startswith("Digest "):
            return False
        f = digest_fields(header[len("Digest "):])
        if f.get("username") != USER or f.get("nonce") != NONCE or f.get("uri") != self.path:
            return False
        ha1 = md5(USER + ":" + REALM + ":" + PASSWORD)
        ha2 = md5(self.command + ":" + f.get("uri", ""))
        expected = md5(":".join([ha1, NONCE, f.get("nc", ""), f.get("cnonce", ""), f.get("qop", ""), ha2]))
        return f.get("response") == expected

    def do_GET(self):
        header = self.headers.get("Authorization", "")
        with Handler.lock:
            Handler.requests.append(self.path + " " + (header.split(" ", 1)[0] if header else "-"))
        path = self.path
        if path.startswith("/basic/"):
            if not self.basic_ok(header):
                return self.answer(401, b"login", [("WWW-Authenticate", 'Basic realm="' + REALM + '"')])
            path = path[len("/basic"):]
        elif path.startswith("/digest/"):
            if not self.digest_ok(header):
                challenge = 'Digest realm="%s", nonce="%s", qop="auth", algorithm=MD5' % (REALM, NONCE)
                return self.answer(401, b"login", [("WWW-Authenticate", challenge)])
            path = path[len("/digest"):]
        if path == "/requests":
            with Handler.lock:
                text = "".join(line + "\n" for line in Handler.requests)
            return self.answer(200, text.encode(), [("Content-Type", "text/plain")])
        if path == "/snapshot.jpg" or path == "/record/current.jpg":
            return self.answer(200, Handler.pictures[0], [("Content-Type", "image/jpeg")])
        if path == "/short":
            return self.answer(200, Handler.pictures[0][:4], [("Content-Type", "image/jpeg")])
        if path == "/text":
            return self.answer(200, b"<html>no picture</html>", [("Content-Type", "text/html")])
        if path == "/stream" or path.startswith("/stream/"):
            return self.stream(int(path[len("/stream/"):]) if path.startswith("/stream/") else None)
        self.answer(404, b"")

    def stream(self, count):
        self.send_response(200)
        self.send_header("Content-Type", "multipart/x-mixed-replace; boundary=myboundary")
        self.send_header("Connection", "close")
        self.end_headers()
        sent = 0
        try:
            while count is None or sent < count:
                picture = Handler.pictures[sent % len(Handler.pictures)]
                head = "--myboundary\r\nContent-Type: image/jpeg\r\nContent-Length: %d\r\n\r\n" % len(picture)
                self.wfile.write(head.encode() + picture + b"\r\n")
                self.wfile.flush()
                sent += 1
                time.sleep(0.04)
        except OSError:
            pass
        self.close_connection = True


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    folder = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60
    index = 0
    while os.path.exists(os.path.join(folder, "%d.jpg" % index)):
        with open(os.path.join(folder, "%d.jpg" % index), "rb") as f:
            Handler.pictures.append(f.read())
        index += 1
    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    threading.Timer(seconds, lambda: os._exit(0)).start()
    server.serve_forever()


main()
