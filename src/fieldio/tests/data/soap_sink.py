#!/usr/bin/python3
"""An alarm service for the tests: records the SOAP POSTs it receives on 127.0.0.1, driven through stdin.

Prints "port N" once listening. Every POST is answered 200 with an empty answer element and recorded
with its headers and the fields of its "interVIEW_AlarmMake" element, read with python's own XML
parser (a body that does not parse is recorded with the chip "<ill-formed>"). Started with
"--user NAME:PASSWORD", a POST without those Basic credentials gets a 401 challenge and is not recorded.
Commands, one per line, each answered by one line:
  wait N             waits (at most 20 s) until N posts are recorded; answers the count
  chips              the ivChip texts of every post so far, sorted, joined by blanks
  post CHIP WHAT     of the first post of that chip: a field (ivAuth, ivZone, ivType, ivComment), a
                     header (content-type, soapaction, accept, authorization: "<none>" when absent;
                     authorization decoded to NAME:PASSWORD), "path", or "body" (tabs as \\t)
  quit               ends the program
"""
import base64
import http.server
import sys
import threading
import xml.etree.ElementTree as ElementTree

NS = "{http://alarmservice.vorelt.org/interVIEW_Alarm}"
posts = []
changed = threading.Condition()
user = None
for i, argument in enumerate(sys.argv):
    if argument == "--user":
        user = sys.argv[i + 1]


def decoded(authorization):
    if authorization is None:
        return "<none>"
    scheme, _, value = authorization.partition(" ")
    if scheme.lower() != "basic":
        return authorization
    try:
        return base64.b64decode(value).decode("utf-8")
    except ValueError:
        return "<undecodable>"


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode("utf-8", "replace")
        authorization = decoded(self.headers.get("Authorization"))
        if user is not None and authorization != user:
            self.answer(401, headers=[("WWW-Authenticate", 'Basic realm="alarms"')])
            return
        record = {"path": self.path, "body": body.replace("\t", "\\t"), "authorization": authorization}
        for name in ("content-type", "soapaction", "accept"):
            value = self.headers.get(name)
            record[name] = "<none>" if value is None else value
        try:
            element = ElementTree.fromstring(body).find(".//" + NS + "interVIEW_AlarmMake")
            for name in ("ivAuth", "ivChip", "ivZone", "ivType", "ivComment"):
                found = element.find(NS + name)
                record[name] = "<absent>" if found is None else (found.text or "")
        except (ElementTree.ParseError, AttributeError):
            record["ivChip"] = "<ill-formed>"
        with changed:
            posts.append(record)
            changed.notify_all()
        self.answer(200, b"<answer/>", [("Content-Type", "text/xml")])


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # a client that hangs up after its answer is no news


server = Server(("127.0.0.1", 0), Handler)
threading.Thread(target=server.serve_forever, daemon=True).start()
print("port", server.server_address[1], flush=True)
for line in sys.stdin:
    words = line.split()
    if not words or words[0] == "quit":
        break
    if words[0] == "wait":
        with changed:
            changed.wait_for(lambda: len(posts) >= int(words[1]), timeout=20)
            print(len(posts), flush=True)
    elif words[0] == "chips":
        with changed:
            print(" ".join(sorted(post.get("ivChip", "") for post in posts)), flush=True)
    elif words[0] == "post":
        with changed:
            found = [post for post in posts if post.get("ivChip") == words[1]]
        print(found[0].get(words[2], "<unknown>") if found else "<no post>", flush=True)
    else:
        print("unknown command", flush=True)
server.shutdown()
