// The Panasonic network cameras: dvrCamera_panasonic (type key "panasonic", RTSP over UDP from the
// camera's "MediaInput" stream) and dvrCamera_panasonic_mjpeg (type key "panasonic_mjpeg", the MJPEG
// stream of the "jpeg" CGI opened with a stream number fetched from the camera before each start).
#pragma once

#include "cameras/camera_http.h"
#include "cameras/camera_rtsp.h"

// Registers the templates of both cameras on the camera's template set and adjusts their settings:
// the CGI base "http://[*user*]:[*password*]@[host]:[port]/cgi-bin/...", PTZ as "directctrl" moves
// (pan and tilt within -16..16, zoom within -4..4; no stop template, a stop is a move of zeros), the
// three preset templates, and the hidden, unsaved "UID". With mjpeg the stream template "http_uri"
// and the UID request; otherwise the "MediaInput" stream address, its SETUP override, the RTSP port
// command and the "media_type" choice. The login is taken out of every URL by the template layer.
void addPanasonicTemplates(dvrURLTemplate& camera, bool mjpeg);

// The RTSP camera on "rtsp://[host]:[rtsp_port]/MediaInput/<media_type>" ("mpeg4" or "h264"). RTP
// always runs over UDP, whatever "transprot" says. A "set" of "rtsp_port" also tells the camera its
// new RTSP port. Threads as dvrCamera_RTSP.
class dvrCamera_panasonic : public dvrCamera_RTSP {
public:
    dvrCamera_panasonic();
    // Stops capture before the bases go.
    ~dvrCamera_panasonic() override;

    RTSPTransportType getTransport(dvrAbortChecker* checker) override;
    dvr::UString getType() const override;
};

// The MJPEG camera: before each opening of the stream it asks the camera for a stream identifier
// ("UID=<n>" in the reply to getuid) and opens "/cgi-bin/jpeg?connect=start&UID=<n>&ch=<streamnum>"
// ("streamnum" 1 to 4, advanced). A reply without the identifier opens UID 0; an identifier of -1
// opens nothing and keeps the address of the last opening. Threads as dvrCamera_HTTP; setupHTTP
// waits for the camera's reply on the thread that opens the stream.
class dvrCamera_panasonic_mjpeg : public dvrCamera_HTTP {
public:
    dvrCamera_panasonic_mjpeg();
    // Stops capture before the bases go.
    ~dvrCamera_panasonic_mjpeg() override;

    dvr::UString getType() const override;

protected:
    // Fetches the identifier afresh (the reply cache is cleared first) into "UID"; false for -1.
    bool setupHTTP() override;
};

// The device creators of the two types; neither argument is consulted.
dvrDevice* createPanasonicCamera(char const* typeKey, void* userData);
dvrDevice* createPanasonicMjpegCamera(char const* typeKey, void* userData);
