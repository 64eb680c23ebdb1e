"""A local ONVIF device of the tests: binds 127.0.0.1 on a free port, prints the port on its first
line and ends after the given number of seconds.

  POST /onvif/device_service  a GetDeviceInformation reply whose Model is the request's content
                              type, "|" and the local name of the body's first element
  POST /empty                 status 200 with no body
"""
import http.server
import re
import socketserver
import sys
import threading

REPLY = ('<?xml version="1.0" encoding="UTF-8"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="http://www.w3.org/2003/05/soap-envelope" '
         'xmlns:tds="http://www.onvif.org/ver10/device/wsdl"><SOAP-ENV:Body><tds:GetDeviceInformationResponse>'
         '<tds:Manufacturer>TestMaker</tds:Manufacturer><tds:Model>{model}</tds:Model>'
         '</tds:GetDeviceInformationResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>')


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode("utf-8", "replace")
        if self.path == "/empty":
            self.send_response(200)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        match = re.search(r"<(?:\w+:)?Body>\s*<(?:\w+:)?(\w+)", body)
        model = self.headers.get("Content-Type", "") + "|" + (match.group(1) if match else "")
        data = REPLY.format(model=model).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/soap+xml")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    lifetime = float(sys.argv[-1]) if len(sys.argv) > 1 else 60
    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    threading.Timer(lifetime, server.shutdown).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
