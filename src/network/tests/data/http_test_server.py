"""A local HTTP server for the fetch and stream tests: binds 127.0.0.1 on a free port, prints the
port on its first line, serves the paths below and exits by itself after the given number of
seconds (default 60), so a test that dies cannot leave it running.

  /text         "abc", a zero byte, "def"
  /latin        two bytes that are not UTF-8
  /echo         any method: the method, the request headers and the body, as text
  /auth         Basic login user "cam" password "pa:ss" required; "welcome" when given
  /status/N     an empty answer with status N
  /connections  the number of connections accepted so far
  /hang         accepted, never answered
  /finite       status 200, 2500 bytes, then the connection closes
  /big/N        status 200 with N bytes
  /stream       status 200, 1000 bytes every 20 ms until the client goes
"""
import base64
import http.server
import socketserver
import sys
import threading
import time


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    connections = 0
    lock = threading.Lock()

    def setup(self):
        with Handler.lock:
            Handler.connections += 1
        super().setup()

    def log_message(self, *args):
        pass

    def answer(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def body(self):
        length = int(self.headers.get("Content-Length", "0"))
        return self.rfile.read(length) if length > 0 else b""

    def echo(self):
        head = "".join(name + ": " + value + "\r\n" for name, value in self.headers.items())
        text = (self.command + "\n" + head + "\r\n").encode() + self.body()
        self.answer(200, text)

    def do_POST(self):
        self.echo()

    def do_PUT(self):
        self.echo()

    def do_GET(self):
        path = self.path
        if path == "/text":
            self.answer(200, b"abc\0def")
        elif path == "/latin":
            self.answer(200, b"\xff\xfe")
        elif path == "/echo":
            self.echo()
        elif path == "/auth":
            expected = "Basic " + base64.b64encode(b"cam:pa:ss").decode()
            if self.headers.get("Authorization") == expected:
                self.answer(200, b"welcome")
            else:
                self.answer(401, b"", [("WWW-Authenticate", 'Basic realm="cams"')])
        elif path.startswith("/big/"):
            self.answer(200, b"b" * int(path[5:]))
        elif path.startswith("/status/"):
            self.answer(int(path[8:]), b"")
        elif path == "/connections":
            with Handler.lock:
                count = Handler.connections
            self.answer(200, str(count).encode())
        elif path == "/hang":
            time.sleep(30)
        elif path == "/finite":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(b"x" * 2500)
            self.close_connection = True
        elif path == "/stream":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            try:
                for _ in range(3000):
                    self.wfile.write(b"s" * 1000)
                    self.wfile.flush()
                    time.sleep(0.02)
            except OSError:
                pass
            self.close_connection = True
        else:
            self.answer(404, b"")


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
