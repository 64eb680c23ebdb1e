#!/usr/bin/python3
"""The maker's own I/O unit for the tests: "vlx.cgi" over HTTP on 127.0.0.1, driven through stdin.

Prints "port N" once listening. Every GET of /vlx.cgi is answered with the reply text (by default
"in " and 16 zeros and a line end) and its query term recorded. Commands, one per line, each answered
by one line:
  reply TEXT   the reply from now on (backslash escapes such as \\n allowed) ("ok")
  mode M       "normal"; "empty" answers an empty body; "stall" answers nothing until the mode
               changes ("ok")
  terms        the non-empty terms received so far, joined by commas ("terms A03,B03")
  requests     the number of requests so far ("requests N")
  quit         ends the program
"""
import codecs
import http.server
import sys
import threading
import time

state = {"reply": "in 0000000000000000\n", "mode": "normal", "terms": [], "requests": 0}
lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        path, _, term = self.path.partition("?")
        with lock:
            state["requests"] += 1
            if term:
                state["terms"].append(term)
        while True:
            with lock:
                mode, reply = state["mode"], state["reply"]
            if mode != "stall":
                break
            time.sleep(0.02)
        body = b"" if mode == "empty" or path != "/vlx.cgi" else reply.encode()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
threading.Thread(target=server.serve_forever, daemon=True).start()
print(f"port {server.server_address[1]}", flush=True)
for line in sys.stdin:
    word, _, rest = line.rstrip("\n").partition(" ")
    with lock:
        if word == "reply":
            state["reply"] = codecs.decode(rest, "unicode_escape")
            answer = "ok"
        elif word == "mode":
            state["mode"] = rest
            answer = "ok"
        elif word == "terms":
            answer = "terms " + ",".join(state["terms"])
        elif word == "requests":
            answer = f"requests {state['requests']}"
        elif word == "quit":
            break
        else:
            answer = "?"
    print(answer, flush=True)
