"""A local camera for the URL template tests: binds 127.0.0.1 on a free port, prints the port on its
first line and exits by itself after the given number of seconds (default 60).

Every path below /basic/ asks for Basic login, every path below /digest/ for Digest login (MD5,
qop "auth"), both with the user "cam" and the password "pa:ss/ö@#1". Behind the login:
  .../status    a reply of camera values, CR LF line ends
  ...anything   "OK"
Each request that passed the login is kept as "<scheme> <path>"; /log (no login) answers them, one
per line, and also every request line that carried a login in its target.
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
PASSWORD = "pa:ss/\u00f6@#1"
REALM = "cams"
NONCE = base64.b64encode(os.urandom(12)).decode()
STATUS = b'fps=25\r\nname="Lobby cam   "\r\nsize=(640)\r\nmac3=7B\r\nlast=1'


def md5(text):
    return hashlib.md5(text.encode()).hexdigest()


def digest_fields(header):
    fields = {}
    for part in header[len("Digest "):].split(","):
        name, _, value = part.strip().partition("=")
        fields[name] = value.strip('"')
    return fields


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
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

    def basic_ok(self):
        expected = "Basic " + base64.b64encode((USER + ":" + PASSWORD).encode()).decode()
        return self.headers.get("Authorization") == expected

    def digest_ok(self):
        header = self.headers.get("Authorization", "")
        if not header.startswith("Digest "):
            return False
        f = digest_fields(header)
        if f.get("username") != USER or f.get("nonce") != NONCE or f.get("uri") != self.path:
            return False
        ha1 = md5(USER + ":" + REALM + ":" + PASSWORD)
        ha2 = md5("GET:" + self.path)
        expected = md5(":".join([ha1, NONCE, f.get("nc", ""), f.get("cnonce", ""), "auth", ha2]))
        return f.get("response") == expected

    def do_GET(self):
        target = self.path
        if "@" in target.split("?")[0] or "cam:" in target:
            with Handler.lock:
                Handler.log.append("login-in-target " + target)
        if target == "/log":
            with Handler.lock:
                text = "\n".join(Handler.log)
            self.answer(200, text.encode())
            return
        if target.startswith("/basic/"):
            scheme, ok = "basic", self.basic_ok()
            challenge = 'Basic realm="%s"' % REALM
        elif target.startswith("/digest/"):
            scheme, ok = "digest", self.digest_ok()
            challenge = 'Digest realm="%s", nonce="%s", qop="auth", algorithm=MD5' % (REALM, NONCE)
        else:
            self.answer(404, b"")
            return
        if not ok:
            self.answer(401, b"", [("WWW-Authenticate", challenge)])
            return
        with Handler.lock:
            Handler.log.append(scheme + " " + target)
        self.answer(200, STATUS if target.endswith("/status") else b"OK")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    lifetime = float(sys.argv[1]) if len(sys.argv) > 1 else 60.0
    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    time.sleep(lifetime)


if __name__ == "__main__":
    main()
