// dvr::CameraSettings: the global settings that cameras read, from the application above them.
#pragma once

#include "runtime/service.h"

class dvrSettingSet;

namespace dvr {

// Implemented by the application over its global settings and installed by start-up; tests install
// a fake. Cameras read "motionbufferaddsse2" and "globalmot_blockmaxdim" through it. Any thread.
class CameraSettings {
public:
    static constexpr char serviceName[] = "camera settings";
    static constexpr ServiceAbsence absence = ServiceAbsence::Fails;
    // No global settings.
    static CameraSettings& standIn();

    // The global settings, read on every call; null before start-up made them and after shut-down.
    virtual dvrSettingSet const* globalSettings() = 0;

protected:
    ~CameraSettings() = default;
};

} // namespace dvr
