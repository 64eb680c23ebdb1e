// dvr::CameraAddresses: how a camera has its addresses on the built-in RTSP server recomputed, which
// needs the core's server device and the host's network adapters, above this area.
#pragma once

#include "runtime/service.h"

class dvrCamera;

namespace dvr {

// Implemented by start-up over the core and the network adapters; tests install a fake. Any thread.
class CameraAddresses {
public:
    static constexpr char serviceName[] = "camera addresses";
    // Programs without an RTSP server (the tools, most tests) have cameras without addresses.
    static constexpr ServiceAbsence absence = ServiceAbsence::Allowed;
    // Changes nothing.
    static CameraAddresses& standIn();

    // Writes the camera's two RTSP addresses (dvrCamera::setRTSPURLs) from its number and UUID.
    virtual void refresh(dvrCamera& camera) = 0;

protected:
    ~CameraAddresses() = default;
};

} // namespace dvr
