#!/usr/bin/python3
"""A stand-in for the local administration tool on a loopback port: prints its port, logs each
request as "<METHOD> <target> cookies=<Cookie header>" on standard output, and answers:
POST /session_login.cgi -> 302 with the cookies "sid" and "testing"; /right.cgi -> a page;
/index.cgi -> a redirect; /nolength.cgi -> a body without Content-Length; /stall.cgi -> the head and
five bytes of a body without Content-Length, then nothing for 30 s; anything else -> 404.
Ends by itself after 120 s."""
import http.server
import sys
import threading
import time


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def note(self):
        print(f"{self.command} {self.path} cookies={self.headers.get('Cookie', '')}", flush=True)

    def answer(self, with_body):
        self.note()
        path = self.path.split("?")[0]
        if path == "/session_login.cgi":
            length = int(self.headers.get("Content-Length", "0"))
            form = self.rfile.read(length).decode()
            print(f"form={form}", flush=True)
            self.send_response(302)
            self.send_header("Set-Cookie", "sid=abc123; path=/")
            self.send_header("Set-Cookie", "testing=1; path=/")
            self.send_header("Location", "http://127.0.0.1:10000/")
            self.end_headers()
        elif path == "/right.cgi":
            body = b"<html>right page</html>"
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if with_body:
                self.wfile.write(body)
        elif path == "/index.cgi":
            self.send_response(302)
            self.send_header("Location", "http://127.0.0.1:10000/sysinfo.cgi?x=1")
            self.end_headers()
        elif path == "/nolength.cgi":
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.end_headers()
            if with_body:
                self.wfile.write(b"x" * 1234)
        elif path == "/stall.cgi":
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.end_headers()
            if with_body:
                self.wfile.write(b"stall")
                self.wfile.flush()
                time.sleep(30)
        else:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()

    def do_GET(self):
        self.answer(True)

    def do_POST(self):
        self.answer(True)

    def do_HEAD(self):
        self.answer(False)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
threading.Timer(120, server.shutdown).start()
server.serve_forever()
