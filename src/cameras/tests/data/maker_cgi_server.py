"""A camera maker's CGI interface for the driver tests: binds 127.0.0.1 on a free port, prints the
port on its first line and exits by itself after the given number of seconds (default 60).

Usage: maker_cgi_server.py [--auth basic|digest] [--user U] [--password P]
                           [--reply PATH=BODY ...] [--relay PATH=PORT ...] [--stall PATH ...]
                           [SECONDS]

Every request but /log must carry the login in the scheme asked for (Digest: MD5, qop "auth"); a
request without it gets the challenge. Behind the login:
  PATH given by --reply   BODY (with "\\r\\n" written as such), the query not compared
  PATH given by --stall   no answer at all: the request is noted, then the connection stays silent
  PATH given by --relay   the answer of the HTTP server on 127.0.0.1:PORT, passed on byte for byte
                          until either side closes (an MJPEG stream of ffmpeg's, for one)
  anything else           "OK"
/log answers, one a line, "<scheme> <target>" for each request that passed the login, and
"login-in-target <target>" for each request whose target carried the user or the password.
"""
import argparse
import base64
import hashlib
import http.server
import os
import re
import socket
import socketserver
import threading
import time

REALM = "makercam"
NONCE = base64.b64encode(os.urandom(12)).decode()


def md5(text):
    return hashlib.md5(text.encode()).hexdigest()


def digest_fields(header):
    # Quoted values may hold "," (a target such as "...move=40,0,0").
    return {name: quoted if quoted else plain
            for name, quoted, plain in re.findall(r'(\w+)=(?:"([^"]*)"|([^,\s]*))', header[len("Digest "):])}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    options = None
    log = []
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

    def login_ok(self):
        header = self.headers.get("Authorization", "")
        o = Handler.options
        if o.auth == "basic":
            return header == "Basic " + base64.b64encode((o.user + ":" + o.password).encode()).decode()
        if not header.startswith("Digest "):
            return False
        f = digest_fields(header)
        if f.get("username") != o.user or f.get("nonce") != NONCE or f.get("uri") != self.path:
            return False
        ha1 = md5(o.user + ":" + REALM + ":" + o.password)
        ha2 = md5("GET:" + self.path)
        expected = md5(":".join([ha1, NONCE, f.get("nc", ""), f.get("cnonce", ""), "auth", ha2]))
        return f.get("response") == expected

    def note(self, line):
        with Handler.lock:
            Handler.log.append(line)

    def do_GET(self):
        o = Handler.options
        target = self.path
        if target == "/log":
            with Handler.lock:
                text = "".join(line + "\n" for line in Handler.log)
            return self.answer(200, text.encode())
        if o.user + ":" in target or "@" in target.split("?")[0] or (o.password and o.password in target):
            self.note("login-in-target " + target)
        if not self.login_ok():
            if o.auth == "basic":
                challenge = 'Basic realm="%s"' % REALM
            else:
                challenge = 'Digest realm="%s", nonce="%s", qop="auth", algorithm=MD5' % (REALM, NONCE)
            return self.answer(401, b"", [("WWW-Authenticate", challenge)])
        self.note(o.auth + " " + target)
        path = target.split("?")[0]
        if path in o.stall:
            self.close_connection = True
            time.sleep(o.lifetime)
            return
        for reply in o.reply:
            where, _, body = reply.partition("=")
            if path == where:
                return self.answer(200, body.replace("\\r\\n", "\r\n").encode())
        for relay in o.relay:
            where, _, port = relay.rpartition("=")
            if path == where:
                return self.relay(int(port))
        self.answer(200, b"OK")

    def relay(self, port):
        self.close_connection = True
        try:
            upstream = socket.create_connection(("127.0.0.1", port), timeout=10)
            upstream.sendall(b"GET /stream HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n")
            while True:
                data = upstream.recv(65536)
                if not data:
                    break
                self.wfile.write(data)
        except OSError:
            pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # a client that leaves in the middle of a stream


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--auth", choices=["basic", "digest"], default="digest")
    parser.add_argument("--user", default="cam")
    parser.add_argument("--password", default="p@ss/w#rd")
    parser.add_argument("--reply", action="append", default=[])
    parser.add_argument("--relay", action="append", default=[])
    parser.add_argument("--stall", action="append", default=[])
    parser.add_argument("lifetime", nargs="?", type=float, default=60.0)
    Handler.options = parser.parse_args()
    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    threading.Timer(Handler.options.lifetime, lambda: os._exit(0)).start()
    server.serve_forever()


main()
