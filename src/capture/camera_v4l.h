// dvrCamera_v4l: the camera of one input of a Video4Linux capture device.
#pragma once

#include "devices/analog_camera.h"
#include "devices/camera_thread.h"
#include "runtime/buffer_recycler.h"
#include "runtime/shared_object.h"

// A camera of type "v4lcam" on an input (0 to 3) of a dvrDevice_v4l. It has no capture thread: the
// device's thread hands it each frame of its input and runs its processing. YUY2 pictures in four
// sizes of the device's video standard ("resolution", hidden like "framerate"), and the sliders
// "brightness", "contrast", "color" and "hue" (0 to 255, 128), whose values go to the card. It sits in
// the device's input table while it captures, tells the device when it saw motion (the device's
// recording watchdog), and owns the pool the device takes its pictures' memory from.
//
// Threads: frames and motion detection on the device's capture thread; commands on the console's
// thread; start and stop on the thread of the capture decision.
class dvrCamera_v4l : public dvr::AnalogCamera {
public:
    explicit dvrCamera_v4l(dvrDevice* device);
    ~dvrCamera_v4l() override;

    dvr::UString getType() const override;
    int captureImage() override { return 2; }
    int motionDetect() override;
    void handleCommand(dvrCommand const& command) override;
    void initResolutions() override;
    void initFormats() override;
    std::unique_ptr<dvrCameraThread> createCaptureThread() override { return nullptr; }

    dvrSharedObject<dvrBufferRecycler> const& picturePool() const { return m_pool; }

protected:
    bool startCapture() override;
    void stopCapture() override;

private:
    dvrSharedObject<dvrBufferRecycler> const m_pool{new dvrBufferRecycler};
};
