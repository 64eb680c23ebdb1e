// The video streaming requests: "getvideo" streams a camera's live video, "getrecording" the
// recorded video that the connection's playback view shows for a camera.
#pragma once

#include "devices/compressed_frame.h"
#include "runtime/request_handler.h"
#include "runtime/weak_shared_object.h"
#include "server/server_request.h"
#include "text/ustring.h"
#include "tools/time.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <map>
#include <memory>
#include <optional>
#include <string>

class dvrCamera;
class dvrCodec;
class dvrImage;
template <typename T> class dvrSharedObject;

// A repeated request: every run that finds something new answers one or more chunks, each the header
// line "<codec> <width> <height> <bytes>\r\n", the compressed picture and its 198-byte packed motion
// mask (zeros without motion data); <bytes> counts picture and mask. A run with nothing new sends
// nothing. Frames of a camera with a frame ring are passed through as received (from the newest
// keyframe on, skipping ahead to a newer keyframe when the client falls behind; with
// "multipleframes" every new frame in one response); otherwise, or when the client asks for a smaller
// picture or a quality (and the server's "avoidrecompress" is off), the camera's current picture is
// encoded again at the client's view size: halved while it stays at least the view size (global
// "usehalfres"), then scaled to fit when still more than 1.3 times the view.
//
// The camera number indexes the connection's last camera list; the request reaches the camera through
// the list entry's wrapper (dvrCamera_server): the live camera, or for a recording the playback camera
// that the connection's playback view shows for it, which is always encoded again. The stream keeps
// its camera capturing while it lives.
//
// Text: the name, the camera number, then parameter strings (key=value, percent-encoded): viewwidth,
// viewheight, quality, motiononly, motioninterval (s), motionpreframes (s), multipleframes, codec,
// keyrate. A value that is not a whole decimal number counts as absent.
//
// Rights: "getvideo" needs "c_live", "getrecording" "c_rec"; without it the request answers "access
// denied" and a NUL byte once and then nothing more. Every run also needs the right to the camera itself (and,
// for a camera of a legacy access group, a user that group allows); otherwise it sends nothing.
//
// Made on the connection's receiver thread; runs on scheduler workers, one at a time.
class dvrServerRequest_getvideorecording : public dvrServerRequest {
public:
    enum class Mode { Live = 0, Recording = 1 };

    dvrServerRequest_getvideorecording(dvrServerThread* connection, std::string const& text, Mode mode);
    ~dvrServerRequest_getvideorecording() override;

    void process() override;
    // After a run that passed frames through: Ready while the camera's ring holds a frame newer than
    // the last one sent, else Idle (the ring's new frames wake the connection). Unknown otherwise:
    // a re-encoded picture or a refused run gives no wake-up.
    Readiness readiness() override;
    // After a run that passed frames through: the next one copies frames from the ring and never
    // waits, so the connection thread makes it (a run that turns to encoding again makes that one
    // encoding there too).
    bool runsOnConnection() const override { return m_passedThrough; }
    // Shared: a run that passes one frame through (without "multipleframes") leaves the frame's
    // payload in the ring and its mask aside, holding the frame until keepWhole.
    void setShared(bool shared) override { m_shared = shared; }
    OutsidePieces outsidePieces() const override;
    void keepWhole(bool copyIntoReply) override;

    // Whether to encode again rather than pass the camera's frames through (see the class comment):
    // always for a camera without compressed frames; never with "avoidrecompress"; else when the view
    // width (or, without one, the view height) is at most half the camera's picture, and without a
    // view size exactly when a quality is asked for.
    bool shouldReencode(dvrCamera& camera) const;
    // "<codec> <width> <height> <size>\r\n".
    static std::string createHeader(char const* codec, unsigned width, unsigned height, std::size_t size);

    int cameraNumber() const { return m_cameraNumber; }

private:
    void processLiveRec();
    void passThrough(dvrCamera& camera);
    void reencode(dvrCamera& camera);
    // Makes the encoder again when there is none or its size, type or frame rate (beyond 1/1.2..1.2)
    // no longer fits; false when none can be made.
    bool initEncoderIfNecessary(unsigned width, unsigned height, int fps);
    void refreshStreamRequests(dvrCamera* camera);
    std::optional<std::uint32_t> option(char const* key) const;

    Mode const m_mode;
    dvr::UString const m_right; // "c_live" or "c_rec"
    dvr::UString const m_groupKey = dvr::UString::fromASCII("group");
    int m_cameraNumber = -1;
    std::map<std::string, std::string> m_parameters;
    std::optional<std::uint32_t> m_viewWidth;
    std::optional<std::uint32_t> m_viewHeight;
    std::optional<std::uint32_t> m_quality;
    std::optional<std::uint32_t> m_motionOnly;
    std::optional<std::uint32_t> m_motionInterval;
    std::optional<std::uint32_t> m_motionPreframes;
    std::optional<std::uint32_t> m_multipleFrames;

    std::unique_ptr<dvrCodec> m_encoder;
    int m_encoderWidth = -1;
    int m_encoderHeight = -1;
    std::optional<dvrTime> m_lastPictureTime;
    std::int64_t m_lastFrameNumber = 0;
    std::int64_t m_lastIntervalSend = 0; // s since 1970
    std::int64_t m_motionWindowEnd = 0;  // s since 1970
    bool m_denied = false;
    // The camera whose ring the last run passed frames from, and whether it did: what readiness
    // looks at. Written by runs, read between them.
    dvrWeakSharedObject<dvrCamera> m_ringCamera;
    bool m_passedThrough = false;
    // The frame a shared run left outside the reply, and its mask.
    bool m_shared = false;
    dvrCompressedFrameHandle m_outsideFrame;
    std::string_view m_outsidePayload;
    std::array<unsigned char, 198> m_outsideMask{};
    dvrCamera* m_resolutionCamera = nullptr;
    dvr::RequestHandle m_resolutionRequest;
    dvr::RequestHandle m_captureRequest; // keeps the camera capturing while the stream lives
};

// "getvideo <camera> [parameters]": live video.
class dvrServerRequest_getvideo : public dvrServerRequest_getvideorecording {
public:
    dvrServerRequest_getvideo(dvrServerThread* connection, std::string const& text)
        : dvrServerRequest_getvideorecording(connection, text, Mode::Live)
    {
    }
};

// "getrecording <camera> [parameters]": the recorded video of the connection's playback view.
class dvrServerRequest_getrecording : public dvrServerRequest_getvideorecording {
public:
    dvrServerRequest_getrecording(dvrServerThread* connection, std::string const& text)
        : dvrServerRequest_getvideorecording(connection, text, Mode::Recording)
    {
    }
};
