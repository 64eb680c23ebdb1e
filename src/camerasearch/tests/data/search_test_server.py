"""Fake cameras of the camera search tests. Prints the HTTP port on its first line and ends after the
given number of seconds (the last argument).

HTTP on 127.0.0.1 (and, with --responders, the same port on 127.0.0.2):
  GET  /desc.xml                 a UPnP device description (maker "Upnp Maker", model "U-1", serial "S1")
  GET  /other.xml                a description whose root is not "root"
  GET  /count                    how many descriptions were fetched so far
  POST /onvif/device_service     a GetDeviceInformation reply (maker "Onvif Maker", model "O-1")
  POST /onvif/anonymous          a reply without maker and model

With --responders (only inside a private network namespace): answers an SSDP M-SEARCH on
239.255.255.250:1900 from 127.0.0.1 with LOCATION http://127.0.0.1:<port>/desc.xml, and a WS-Discovery
Probe on port 3702 from 127.0.0.2 with XAddrs http://127.0.0.2:<port>/onvif/device_service.
"""
import http.server
import socket
import socketserver
import struct
import sys
import threading

DESCRIPTION = ('<?xml version="1.0"?><root xmlns="urn:schemas-upnp-org:device-1-0"><specVersion><major>1</major>'
               '</specVersion><device><deviceType>urn:schemas-upnp-org:device:Basic:1</deviceType>'
               '<manufacturer>Upnp Maker</manufacturer><modelName>U-1</modelName><serialNumber>S1</serialNumber>'
               '<device><manufacturer>Embedded</manufacturer></device></device></root>')
INFORMATION = ('<?xml version="1.0" encoding="UTF-8"?><env:Envelope xmlns:env="http://www.w3.org/2003/05/soap-envelope" '
               'xmlns:tds="http://www.onvif.org/ver10/device/wsdl"><env:Body><tds:GetDeviceInformationResponse>'
               '{fields}</tds:GetDeviceInformationResponse></env:Body></env:Envelope>')
PROBE_MATCH = ('<?xml version="1.0" encoding="UTF-8"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="http://www.w3.org/2003/05/soap-envelope" '
               'xmlns:d="http://schemas.xmlsoap.org/ws/2005/04/discovery"><SOAP-ENV:Body><d:ProbeMatches><d:ProbeMatch>'
               '<d:XAddrs>{xaddrs}</d:XAddrs><d:Scopes>onvif://www.onvif.org/type/video_encoder '
               'onvif://www.onvif.org/hardware/HW-9</d:Scopes></d:ProbeMatch></d:ProbeMatches></SOAP-ENV:Body>'
               '</SOAP-ENV:Envelope>')

fetches = 0
lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, body, kind="text/xml"):
        data = body.encode()
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        global fetches
        if self.path == "/count":
            with lock:
                self.answer(str(fetches), "text/plain")
            return
        with lock:
            fetches += 1
        if self.path == "/desc.xml":
            self.answer(DESCRIPTION)
        elif self.path == "/other.xml":
            self.answer('<?xml version="1.0"?><other><device><manufacturer>x</manufacturer></device></other>')
        else:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()

    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if self.path == "/onvif/device_service":
            self.answer(INFORMATION.format(fields="<tds:Manufacturer>Onvif Maker</tds:Manufacturer><tds:Model>O-1</tds:Model>"))
        else:
            self.answer(INFORMATION.format(fields=""))


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def respond(port, source, reply):
    listener = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("", port))
    membership = struct.pack("4s4s", socket.inet_aton("239.255.255.250"), socket.inet_aton("127.0.0.1"))
    listener.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, membership)
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sender.bind((source, 0))
    while True:
        data, peer = listener.recvfrom(8192)
        sender.sendto(reply.encode(), peer)


def main():
    lifetime = float(sys.argv[-1]) if len(sys.argv) > 1 else 60
    first = Server(("127.0.0.1", 0), Handler)
    port = first.server_address[1]
    servers = [first]
    if "--responders" in sys.argv:
        servers.append(Server(("127.0.0.2", port), Handler))
        ssdp = ("HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=1800\r\nLOCATION: http://127.0.0.1:%d/desc.xml\r\n"
                "ST: upnp:rootdevice\r\n\r\n" % port)
        probe = PROBE_MATCH.format(xaddrs="http://127.0.0.2:%d/onvif/device_service" % port)
        threading.Thread(target=respond, args=(1900, "127.0.0.1", ssdp), daemon=True).start()
        threading.Thread(target=respond, args=(3702, "127.0.0.2", probe), daemon=True).start()
    for server in servers[1:]:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print(port, flush=True)
    threading.Timer(lifetime, first.shutdown).start()
    first.serve_forever()


if __name__ == "__main__":
    main()
