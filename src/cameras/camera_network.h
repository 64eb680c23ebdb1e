// dvrCamera_network: the network camera polled for single JPEG snapshots over HTTP, with the
// snapshot addresses of the common camera makes.
#pragma once

#include "devices/camera.h"
#include "devices/device.h"
#include "runtime/dynamic_buffer.h"

#include <cstddef>
#include <mutex>
#include <optional>

// Its own device ("network"). Each capture step builds the snapshot URL for the make chosen in
// "ctype", fetches the reply into memory, decodes it and makes the picture the camera's current
// one (empty when the reply was no JPEG), from which the camera core runs motion detection and
// recording. There is no connection: every step is one request of at most 10 s.
//
// The type is not registered with the device registry: nothing in the system creates it yet.
//
// Only http and https are fetched, and the login ("username", "password" unscrambled) travels in
// the transfer's options, never in the URL: "path" shows the URL exactly as requested. A reply
// larger than maxReplyBytes ends its transfer and gives no picture.
//
// Threads: captureImage and readImage on the capture thread (replyMutex guards the reply buffer for
// a whole request); settings from any thread. The destructor ends capture first.
class dvrCamera_network : public dvrCamera, public virtual dvrDevice {
public:
    static constexpr std::size_t maxReplyBytes = 10u << 20;
    static constexpr long requestTimeout = 10; // seconds

    explicit dvrCamera_network(dvrCore* core);
    ~dvrCamera_network() override;

    dvr::UString getType() const override { return dvr::US("network"); }
    PeripheralFactory<dvrDevice> const* getDeviceType() const override;
    // dvrDevice's: scrambles "password", then the camera's handling.
    void handleCommand(dvrCommand const& command) override;
    // A capture thread paced by "framerate", read before every wait.
    std::unique_ptr<dvrCameraThread> createCaptureThread() override;

    // One capture step: nothing while "enable" is 0 or "host" is empty (the picture stays), else
    // the snapshot of the make. Always 0.
    int captureImage() override;

    // The snapshot URL of the current settings (without login); none when the make has no snapshot
    // request or the camera is disabled or has no host.
    std::optional<dvr::UString> snapshotUrl() const;

    // One request of the URL with the login and its decoding: the picture, stamped now, when the
    // reply holds more than 4 bytes and begins with FF D8; else the empty picture. The HTTP status
    // is not examined.
    dvrImage readImage(dvr::UString const& url, dvr::UString const& user, dvr::UString const& password);

    // The libcurl write callback: appends size x count bytes to the dvrDynamicBuffer<unsigned char>
    // given as user data and answers size x count, or 0 (failing the transfer) past maxReplyBytes.
    static std::size_t WriteMemoryCallback(void* data, std::size_t size, std::size_t count, void* buffer);

private:
    void declareSettings();

    // Per make: build the URL, write it into "path", fetch it and make the result the current
    // picture; true when the current picture is valid afterwards.
    bool captureImage_axis();
    bool captureImage_generic();
    bool captureImage_panasonic();
    bool captureImage_mobotix();
    bool captureImage_pixord();
    bool captureImage_sony();
    bool captureImage_vorelt();
    bool takeSnapshot(dvr::UString const& url);

    // "http://", "host", then ":" and "port" when a port is set (defaultPort when it is not and
    // defaultPort is given).
    dvr::UString baseUrl(char const* defaultPort = nullptr) const;
    dvr::UString axisUrl() const;
    dvr::UString panasonicUrl() const;
    dvr::UString pixordUrl() const;
    dvr::UString voreltUrl() const;

    dvrDynamicBuffer<unsigned char> replyBuffer{1024}; // under replyMutex
    std::mutex replyMutex;
};
