// A camera with a frame ring for the live video tests: it runs no capture thread, the test fills its
// ring.
#pragma once

#include "devices/camera_compressed_recorder.h"
#include "devices/camera_thread.h"

#include <memory>

namespace servertest {

class RingCamera : public dvrCamera_compressed_recorder {
public:
    RingCamera() : dvrObject(nullptr), dvrCamera_compressed_recorder(nullptr, nullptr) {}
    ~RingCamera() override { deinit(); }
    dvr::UString getType() const override { return dvr::US("ringcamera"); }
    std::unique_ptr<dvrCameraThread> createCaptureThread() override { return nullptr; }
};

} // namespace servertest
