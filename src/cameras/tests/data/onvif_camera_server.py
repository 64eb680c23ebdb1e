"""A fake ONVIF camera of the tests: binds 127.0.0.1 on a free port, prints the port on its first
line and ends after the given number of seconds.

  onvif_camera_server.py RTSP_PORT USER PASSWORD EMPTY_URIS LIFETIME

Every SOAP operation but GetSystemDateAndTime asks for HTTP Digest (qop "auth") and answers only a
valid one. The services are announced on another host and port than the one the client uses, under
/onvif/<name>_service; the pull point as http://198.51.100.9:1/onvif/pullpoint/1?sub=7. GetStreamUri
answers rtsp://203.0.113.5:RTSP_PORT/h264, except for the first EMPTY_URIS requests, whose Uri is
empty. Control (no login):

  GET  /control/requests      one line per SOAP request: "path operation auth" (auth: none, digest,
                              basic, baddigest); a GET of a command path counts with the operation
                              "GET" (Digest asked for, then "OK")
  GET  /control/bodies?op=X   the bodies of operation X, joined by "\\n----\\n"
  GET  /control/ptz           one line per PTZ request with a valid login: "move pan=P tilt=T zoom=Z"
                              (the axes the move names), "stop pantilt=B zoom=B", "absolute pan=P
                              tilt=T zoom=Z", "setpreset [token=K ]name=N", "goto token=K"
  POST /control/event         the body (a NotificationMessage element) is the next pull's message
  POST /control/hold          the next SOAP request is answered only after 20 s
  POST /control/failpull      the next pull gets status 500 without a body
"""
import hashlib
import http.server
import re
import socketserver
import sys
import threading
import time
import urllib.parse

RTSP_PORT, USER, PASSWORD, EMPTY_URIS = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
REALM = "fakecam"
NONCE = "5f1d2a6b8c"
lock = threading.Lock()
requests = []
bodies = {}
events = []
ptz = []
fail_pull = [False]
hold = [False]
empty_uris = [EMPTY_URIS]

ENVELOPE = ('<?xml version="1.0" encoding="UTF-8"?><env:Envelope xmlns:env="http://www.w3.org/2003/05/soap-envelope" '
            'xmlns:tt="http://www.onvif.org/ver10/schema" xmlns:tds="http://www.onvif.org/ver10/device/wsdl" '
            'xmlns:trt="http://www.onvif.org/ver10/media/wsdl" xmlns:tptz="http://www.onvif.org/ver20/ptz/wsdl" '
            'xmlns:tev="http://www.onvif.org/ver10/events/wsdl" xmlns:wsnt="http://docs.oasis-open.org/wsn/b-2" '
            'xmlns:wsa="http://www.w3.org/2005/08/addressing" xmlns:tns1="http://www.onvif.org/ver10/topics">'
            '<env:Body>{}</env:Body></env:Envelope>')

ELSEWHERE = "http://203.0.113.5:8080/onvif/"


def profile(token, encoding, encoder):
    return ('<trt:Profiles token="{0}"><tt:Name>{0}</tt:Name><tt:VideoEncoderConfiguration token="{2}">'
            '<tt:Encoding>{1}</tt:Encoding></tt:VideoEncoderConfiguration>'
            '<tt:VideoAnalyticsConfiguration token="analytics0"/></trt:Profiles>').format(token, encoding, encoder)


def reply_for(operation, body):
    now = time.gmtime()
    if operation == "GetSystemDateAndTime":
        return ('<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime><tt:UTCDateTime><tt:Time><tt:Hour>{}</tt:Hour>'
                '<tt:Minute>{}</tt:Minute><tt:Second>{}</tt:Second></tt:Time><tt:Date><tt:Year>{}</tt:Year>'
                '<tt:Month>{}</tt:Month><tt:Day>{}</tt:Day></tt:Date></tt:UTCDateTime></tds:SystemDateAndTime>'
                '</tds:GetSystemDateAndTimeResponse>').format(now.tm_hour, now.tm_min, now.tm_sec, now.tm_year,
                                                              now.tm_mon, now.tm_mday)
    if operation == "GetCapabilities":
        return ('<tds:GetCapabilitiesResponse><tds:Capabilities>'
                '<tt:Analytics><tt:XAddr>{0}analytics_service</tt:XAddr></tt:Analytics>'
                '<tt:Device><tt:XAddr>{0}device_service</tt:XAddr><tt:IO><tt:InputConnectors>2</tt:InputConnectors>'
                '<tt:RelayOutputs>2</tt:RelayOutputs></tt:IO></tt:Device>'
                '<tt:Events><tt:XAddr>{0}event_service</tt:XAddr></tt:Events>'
                '<tt:Imaging><tt:XAddr>{0}imaging_service</tt:XAddr></tt:Imaging>'
                '<tt:Media><tt:XAddr>{0}media_service</tt:XAddr></tt:Media>'
                '<tt:PTZ><tt:XAddr>{0}ptz_service</tt:XAddr></tt:PTZ>'
                '</tds:Capabilities></tds:GetCapabilitiesResponse>').format(ELSEWHERE)
    if operation == "GetProfiles":
        return ('<trt:GetProfilesResponse>' + profile("prof_jpeg", "JPEG", "enc_jpeg") +
                profile("prof_main", "H264", "enc_main") + profile("prof_sub", "h264", "enc_sub") +
                '</trt:GetProfilesResponse>')
    if operation == "GetStreamUri":
        with lock:
            empty = empty_uris[0] > 0 and "prof_main" in body
            empty_uris[0] -= 1 if empty else 0
        uri = "" if empty else "rtsp://203.0.113.5:{}/h264".format(RTSP_PORT)
        return '<trt:GetStreamUriResponse><trt:MediaUri><tt:Uri>{}</tt:Uri></trt:MediaUri></trt:GetStreamUriResponse>'.format(uri)
    if operation == "GetVideoEncoderConfigurationOptions":
        return ('<trt:GetVideoEncoderConfigurationOptionsResponse><trt:Options>'
                '<tt:QualityRange><tt:Min>1</tt:Min><tt:Max>100</tt:Max></tt:QualityRange>'
                '<tt:JPEG><tt:ResolutionsAvailable><tt:Width>640</tt:Width><tt:Height>480</tt:Height></tt:ResolutionsAvailable>'
                '<tt:FrameRateRange><tt:Min>1</tt:Min><tt:Max>15</tt:Max></tt:FrameRateRange></tt:JPEG>'
                '<tt:H264><tt:ResolutionsAvailable><tt:Width>1280</tt:Width><tt:Height>720</tt:Height></tt:ResolutionsAvailable>'
                '<tt:ResolutionsAvailable><tt:Width>320</tt:Width><tt:Height>240</tt:Height></tt:ResolutionsAvailable>'
                '<tt:GovLengthRange><tt:Min>1</tt:Min><tt:Max>60</tt:Max></tt:GovLengthRange>'
                '<tt:FrameRateRange><tt:Min>1</tt:Min><tt:Max>30</tt:Max></tt:FrameRateRange>'
                '<tt:H264ProfilesSupported>Baseline</tt:H264ProfilesSupported>'
                '<tt:H264ProfilesSupported>Main</tt:H264ProfilesSupported></tt:H264>'
                '</trt:Options></trt:GetVideoEncoderConfigurationOptionsResponse>')
    if operation == "GetVideoEncoderConfiguration":
        return ('<trt:GetVideoEncoderConfigurationResponse><trt:Configuration token="enc_main"><tt:UseCount>1</tt:UseCount>'
                '<tt:Encoding>H264</tt:Encoding><tt:Resolution><tt:Width>1280</tt:Width><tt:Height>720</tt:Height>'
                '</tt:Resolution><tt:Quality>5.5</tt:Quality><tt:RateControl><tt:FrameRateLimit>25</tt:FrameRateLimit>'
                '<tt:EncodingInterval>1</tt:EncodingInterval><tt:BitrateLimit>4000</tt:BitrateLimit></tt:RateControl>'
                '<tt:H264><tt:GovLength>50</tt:GovLength><tt:H264Profile>Main</tt:H264Profile></tt:H264>'
                '<tt:SessionTimeout>PT60S</tt:SessionTimeout></trt:Configuration></trt:GetVideoEncoderConfigurationResponse>')
    if operation == "GetConfigurations":
        return '<tptz:GetConfigurationsResponse><tptz:PTZConfiguration token="ptzcfg"/></tptz:GetConfigurationsResponse>'
    if operation == "GetRelayOutputs":
        return ('<tds:GetRelayOutputsResponse><tds:RelayOutputs token="relay0"/><tds:RelayOutputs token="relay1"/>'
                '</tds:GetRelayOutputsResponse>')
    if operation == "GetAnalyticsModules":
        return ('<tan:GetAnalyticsModulesResponse xmlns:tan="x"><tan:AnalyticsModule Name="m" Type="tt:CellMotionEngine"/>'
                '<tan:AnalyticsModule Name="t" Type="tt:TamperEngine"/></tan:GetAnalyticsModulesResponse>')
    if operation == "GetPresets":
        return ('<tptz:GetPresetsResponse><tptz:Preset token="p1"><tt:Name>Gate</tt:Name></tptz:Preset>'
                '</tptz:GetPresetsResponse>')
    if operation == "SetPreset":
        return '<tptz:SetPresetResponse><tptz:PresetToken>p9</tptz:PresetToken></tptz:SetPresetResponse>'
    if operation == "GetStatus":
        return ('<tptz:GetStatusResponse><tptz:PTZStatus><tt:Position><tt:PanTilt x="0.5" y="0.1"/></tt:Position>'
                '</tptz:PTZStatus></tptz:GetStatusResponse>')
    if operation == "CreatePullPointSubscription":
        return ('<tev:CreatePullPointSubscriptionResponse><tev:SubscriptionReference>'
                '<wsa:Address>http://198.51.100.9:1/onvif/pullpoint/1?sub=7</wsa:Address>'
                '<wsa:ReferenceParameters><dom0:SubscriptionId xmlns:dom0="x">7</dom0:SubscriptionId></wsa:ReferenceParameters>'
                '</tev:SubscriptionReference></tev:CreatePullPointSubscriptionResponse>')
    return '<{0}Response/>'.format(operation)


def pull_reply():
    deadline = time.time() + 1
    while time.time() < deadline:
        with lock:
            if fail_pull[0]:
                fail_pull[0] = False
                return None
            if events:
                message = events.pop(0)
                break
        time.sleep(0.02)
    else:
        message = ""
    return ('<tev:PullMessagesResponse><tev:CurrentTime>2026-01-01T00:00:00Z</tev:CurrentTime>'
            '<tev:TerminationTime>2026-01-01T00:01:00Z</tev:TerminationTime>{}</tev:PullMessagesResponse>').format(message)


def ptz_summary(operation, body):
    def first(pattern):
        match = re.search(pattern, body)
        return match.group(1) if match else None
    axes = ""
    pan_tilt = re.search(r'PanTilt[^>]*\bx="([^"]*)"[^>]*\by="([^"]*)"', body)
    zoom = first(r'Zoom[^>]*\bx="([^"]*)"')
    if pan_tilt:
        axes += " pan={} tilt={}".format(pan_tilt.group(1), pan_tilt.group(2))
    if zoom is not None:
        axes += " zoom=" + zoom
    if operation == "ContinuousMove":
        return "move" + axes
    if operation == "AbsoluteMove":
        return "absolute" + axes
    if operation == "Stop":
        return "stop pantilt={} zoom={}".format(first(r"PanTilt>(\w+)<"), first(r"Zoom>(\w+)<"))
    if operation == "SetPreset":
        token = first(r"PresetToken>([^<]*)<")
        return "setpreset " + ("token={} ".format(token) if token else "") + "name=" + (first(r"PresetName>([^<]*)<") or "")
    if operation == "GotoPreset":
        return "goto token=" + (first(r"PresetToken>([^<]*)<") or "")
    return None


def md5(text):
    return hashlib.md5(text.encode()).hexdigest()


def digest_valid(header, method):
    fields = {name: quoted or plain for name, quoted, plain in re.findall(r'(\w+)=(?:"([^"]*)"|([^,\s]*))', header)}
    if fields.get("username") != USER or fields.get("nonce") != NONCE:
        return False
    ha1 = md5("{}:{}:{}".format(USER, REALM, PASSWORD))
    ha2 = md5("{}:{}".format(method, fields.get("uri", "")))
    if fields.get("qop") == "auth":
        expected = md5(":".join([ha1, NONCE, fields.get("nc", ""), fields.get("cnonce", ""), "auth", ha2]))
    else:
        expected = md5("{}:{}:{}".format(ha1, NONCE, ha2))
    return fields.get("response") == expected


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, status, text, headers=()):
        data = text.encode()
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Type", "application/soap+xml; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        url = urllib.parse.urlparse(self.path)
        if not url.path.startswith("/control/"):
            header = self.headers.get("Authorization", "")
            auth = "none" if not header else (
                ("digest" if digest_valid(header[7:], "GET") else "baddigest") if header.startswith("Digest ")
                else header.split(" ")[0].lower())
            with lock:
                requests.append((self.path, "GET", auth))
            if auth != "digest":
                challenge = 'Digest realm="{}", nonce="{}", qop="auth", algorithm=MD5'.format(REALM, NONCE)
                return self.send_body(401, "", [("WWW-Authenticate", challenge)])
            return self.send_body(200, "OK")
        with lock:
            if url.path == "/control/requests":
                text = "".join(" ".join(entry) + "\n" for entry in requests)
            elif url.path == "/control/ptz":
                text = "".join(line + "\n" for line in ptz)
            elif url.path == "/control/bodies":
                op = urllib.parse.parse_qs(url.query).get("op", [""])[0]
                text = "\n----\n".join(bodies.get(op, []))
            else:
                text = ""
        self.send_body(200, text)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode("utf-8", "replace")
        if self.path == "/control/event":
            with lock:
                events.append(body)
            return self.send_body(200, "ok")
        if self.path == "/control/hold":
            with lock:
                hold[0] = True
            return self.send_body(200, "ok")
        if self.path == "/control/failpull":
            with lock:
                fail_pull[0] = True
            return self.send_body(200, "ok")
        match = re.search(r"<(?:[\w.-]+:)?Body[^>]*>\s*<(?:[\w.-]+:)?(\w+)", body)
        operation = match.group(1) if match else ""
        header = self.headers.get("Authorization", "")
        if not header:
            auth = "none"
        elif header.startswith("Digest "):
            auth = "digest" if digest_valid(header[7:], "POST") else "baddigest"
        else:
            auth = header.split(" ")[0].lower()
        with lock:
            held, hold[0] = hold[0], False
            requests.append((self.path, operation, auth))
            if auth != "none":
                bodies.setdefault(operation, []).append(body)
            summary = ptz_summary(operation, body) if auth == "digest" else None
            if summary:
                ptz.append(summary)
        if held:
            time.sleep(20)
        if operation != "GetSystemDateAndTime" and auth != "digest":
            challenge = 'Digest realm="{}", nonce="{}", qop="auth", algorithm=MD5'.format(REALM, NONCE)
            return self.send_body(401, "", [("WWW-Authenticate", challenge)])
        if operation == "GetSystemDateAndTime":
            with lock:
                bodies.setdefault(operation, []).append(body)
        if operation == "PullMessages":
            text = pull_reply()
            if text is None:
                return self.send_body(500, "")
            return self.send_body(200, ENVELOPE.format(text))
        self.send_body(200, ENVELOPE.format(reply_for(operation, body)))


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    lifetime = float(sys.argv[-1])
    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    threading.Timer(lifetime, server.shutdown).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
