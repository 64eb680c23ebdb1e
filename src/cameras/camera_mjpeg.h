// dvrCamera_mjpeg: the camera that reads JPEG pictures streamed over HTTP and hands each one to the
// compressed-stream camera core as a frame.
#pragma once

#include "cameras/mjpeg_cutter.h"
#include "devices/camera_compressed_recorder.h"
#include "network/stream_reader.h"

#include <cstdint>
#include <mutex>

class dvrCommand;

// What the packet handler did with the bytes of one located picture.
struct dvrPacketResult {
    // The core's capture step reported something other than nothing for the picture handed over.
    bool newPicture = false;
    // What captureImage answers: 0 a new picture, 1 frames without a new picture, 2 nothing.
    std::int32_t captureResult = 2;
    // Bytes, from the start of the data given, that the caller drops; 0: the picture is incomplete.
    std::uint32_t consumed = 0;
};

// The stream is read as plain bytes and cut at the JPEG start and end markers (dvrMjpegCutter):
// multipart boundaries and part headers are passed over. The capture thread runs 50 steps a second
// and each takes out at most one picture, hands it to the frame ring (bufferAdd) and decodes it into
// the camera's picture.
//
// Where the stream comes from: a device that implements dvrStreamedDevice gives the URL, setup URLs
// and login; otherwise a subclass's startHTTP fills streamUrl (and streamUser/streamPassword), and a
// startHTTP that fills nothing leaves the address and login it gave before. Only http and https URLs
// are opened, and a login is always sent through the transfer's options: user information found in
// a URL is taken out of it first, so no login reaches a URL, a setting or a log line. A transfer
// that streamed (bytes with a 2xx status, or bytes until the data time-out) is reopened at once when
// it ends; a refused or empty one, and a reader without transfer, are reopened at most every 10 s.
//
// The connection state of the status record: 4 before the first opening, 3 while opening, 1 once
// pictures arrive. Threads: captureImage and processPacket on the capture thread only;
// startStreamUrl from the thread that starts capture and from the capture thread. Every opening and
// every capture step holds the camera's open lock, so the reader is driven by one thread at a time;
// handleCommand on the console's thread.
class dvrCamera_mjpeg : public dvrCamera_compressed_recorder, public dvrStreamReader {
public:
    // Seconds without a byte after which the reader ends the transfer; seconds between reopenings of
    // a reader without transfer; capture steps per second.
    static constexpr int dataTimeout = 60;
    static constexpr int reopenInterval = 10;
    static constexpr int stepsPerSecond = 50;

    // The constructor of a concrete subclass names dvrObject(core) itself (virtual base).
    dvrCamera_mjpeg(dvrCore* core, dvrDevice* device, dvrMjpegCutter::Limits limits = {});
    ~dvrCamera_mjpeg() override;

    // Appends a two-byte start pattern (see dvrMjpegCutter::registerPacketHeader). A subclass that
    // registers another pattern than FF D8 also overrides processPacket.
    void registerPacketHeader(unsigned char const* pattern) { m_cutter.registerPacketHeader(pattern); }

    // The codec of the frames produced: MJPG.
    virtual dvrCodec::Type getDecoderType() const { return dvrCodec::MJPG; }

    // One capture step (see the class comment); 0, 1 or 2 as dvrPacketResult::captureResult.
    int captureImage() override;

    // Opens (or reopens) the camera's stream: from the streamed device, with its setup requests
    // first (their replies and failures ignored), or from streamUrl after startHTTP. A subclass that
    // overrides it calls this one at its end, under openLock.
    virtual void startStreamUrl();
    // Opens the given URL (user information moved to the transfer's login), sets the connection
    // state to 3 and shows the URL without login in "path". A URL of another scheme than http or
    // https opens nothing and is logged without its login.
    void startStreamUrl(dvr::UString const& url) override;

    // "set ... reconnect int 1" restarts capture and sets "reconnect" back to 0; other values of
    // "reconnect" do nothing. Every other line goes to the camera.
    void handleCommand(dvrCommand const& command) override;

    std::unique_ptr<dvrCameraThread> createCaptureThread() override;

protected:
    // Adds the "Connect" button "reconnect" to "grp_connection"; subclasses call it.
    void addCommonSettings();

    // Handles the bytes from a located picture start (at least 2): the default takes pictures that
    // begin with FF D8 and end at the first FF D9, adds each to the frame ring and decodes it. Never
    // answers more bytes consumed than given.
    virtual dvrPacketResult processPacket(unsigned char* data, std::uint32_t length);
    // Computes streamUrl before an opening when the device is not a streamed device; the default does
    // nothing. The result is not used.
    virtual bool startHTTP() { return true; }

    bool startCapture() override;
    void stopCapture() override;

    // The two halves of the capture step after the read.
    // streamInterrupted: the transfer ended (code: its last HTTP status, 0 after the data time-out);
    // logs it, marks the bytes so far as the ended transfer's and reopens at once when it streamed
    // (else the spaced reopening follows).
    // takePicture: locates a picture start, hands the located bytes to processPacket and drops what
    // it consumed; a picture that can no longer complete (cut by an ended transfer, or over the
    // picture bound) is dropped. Its result is captureImage's.
    void streamInterrupted(long code);
    int takePicture();

    // Decodes the frame just added into the camera's picture: 0 a new picture, 1 not decoded.
    int decodeFrame(dvrCompressedFrame const& frame);

    dvrMjpegCutter& cutter() { return m_cutter; }
    // Held by every opening and every capture step (recursive).
    std::recursive_mutex& openLock() { return m_openLock; }

    // Written by startHTTP, under the open lock; empty until it first writes them, then kept.
    dvr::UString streamUrl;
    dvr::UString streamUser;
    dvr::UString streamPassword;

private:
    void setConnectionState(int state);

    dvrMjpegCutter m_cutter;            // capture thread only
    std::int32_t m_lastReopen;          // capture thread only
    std::uint64_t m_bytesSinceOpen = 0; // under the open lock
    std::recursive_mutex m_openLock;
};
