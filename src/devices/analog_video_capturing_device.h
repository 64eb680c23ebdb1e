// dvr::AnalogVideoCapturingDevice: the base of devices that digitise analog video on numbered inputs.
#pragma once

#include "devices/device.h"
#include "image/pixel_format.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace dvr {

// A capture board, a Video4Linux device or the simulated board: up to 256 numbered inputs, each
// reserved by at most one camera, which also tells the board the frame rate and pixel format it
// wants. The board captures while at least one of its cameras does: a camera holds a capture request
// on its board while it captures (the rule of dvr::CapturingDevice).
//
// Use by the camera on an input: reserveChannel when placed on it (taking it only on success);
// setCameraFrames, setCameraResolution and setCameraFormat on changes; requestCapture then
// startCameraCapture(input) when it starts; stopCameraCapture(input) then dropping the request when it
// stops; getVideoStandardFrames as its highest frame rate; freeChannel when it goes.
//
// Setting "videostd" (0 NTSC, 1 PAL; default 1, never shown in the settings windows, advanced).
//
// Threads: the per-input values are plain 32-bit atomics without a lock of the board's; the per-input
// operations run on the caller's thread (capture start and stop on the thread of the decision).
class AnalogVideoCapturingDevice : public dvrDevice {
public:
    static constexpr unsigned maxInputs = 256;

    // Declares "videostd" (PAL) after the device base's settings.
    explicit AnalogVideoCapturingDevice(dvrCore* core);

    // Selects the capture resolution of an input (an index into the board's resolution list). The
    // base does nothing.
    virtual void setCameraResolution(unsigned input, int resolution);
    // Records the input's pixel format; false, an internal error reported, for input 256 or above.
    virtual bool setCameraFormat(unsigned input, PixelFormat format);
    // Records the input's frames per second and answers the value that applies; 0, an internal error
    // reported, for input 256 or above.
    virtual unsigned setCameraFrames(unsigned input, unsigned frames);
    // The input's video signal status in the codes cameras report (non-zero: a signal).
    virtual int getInputSignalStatus(int input) const = 0;
    // 0 for NTSC, 1 for PAL: "videostd".
    virtual int getVideoStandard() const;
    // Begins and stops delivering one input's pictures. The base suits a board that captures all
    // inputs at once and succeeds.
    virtual bool startCameraCapture(unsigned input);
    virtual bool stopCameraCapture(unsigned input);

    // Reserves an input for a camera; false for an input not below numCameraInputs() or one already
    // reserved.
    bool reserveChannel(unsigned input);
    // Releases it; false for an input not below numCameraInputs() or one not reserved.
    bool freeChannel(unsigned input);
    // The full frame rate of the standard: 25 for PAL, 30 otherwise.
    unsigned getVideoStandardFrames() const;

    bool isChannelReserved(unsigned input) const;
    unsigned getCameraFrames(unsigned input) const;
    PixelFormat getCameraFormat(unsigned input) const;

protected:
    // Boards that share a frame budget between inputs read these to divide getVideoStandardFrames()
    // among the reserved inputs.
    std::array<std::atomic<std::int32_t>, maxInputs> m_reservedChannels{};
    std::array<std::atomic<std::uint32_t>, maxInputs> m_cameraFrames{};
    std::array<std::atomic<PixelFormat>, maxInputs> m_cameraFormats;
};

} // namespace dvr
