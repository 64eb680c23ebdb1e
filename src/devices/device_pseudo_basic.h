// dvrDevice_pseudo_basic: a simulated analog capture board that stands in for hardware.
#pragma once

#include "devices/analog_video_capturing_device.h"

// A board of type "pseudobasic" with 64 camera inputs and 16 analog monitor outputs that touches no
// hardware: capture always starts and stops, per input too. Its check box "signalloss" ("Lose all
// camera signals!") takes the video signal of every input away while it is set; it is read at every
// query, so a change takes effect at once. Monitor routing keeps the base's setTVOUT, which does
// nothing.
//
// The type has no registration record: createDeviceOfType does not make it, it is constructed
// directly. Any thread.
class dvrDevice_pseudo_basic : public dvr::AnalogVideoCapturingDevice {
public:
    explicit dvrDevice_pseudo_basic(dvrCore* core);
    ~dvrDevice_pseudo_basic() override;

    dvr::UString getType() const override;
    unsigned getTVCount() const override { return 16; }
    int numCameraInputs() const override { return 64; }
    // Non-zero (a signal) unless "signalloss" is non-zero, whatever the input number.
    int getInputSignalStatus(int input) const override;
};
