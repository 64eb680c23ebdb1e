// dvr::ImageSettings: what the pictures ask of the application above them: the global settings that
// choose the scaling algorithm and whether pictures are halved before scaling.
#pragma once

#include "runtime/service.h"

class dvrSettingSet;

namespace dvr {

// Implemented by the application and installed by start-up; tests install a fake. Any thread may
// call it.
class ImageSettings {
public:
    static constexpr char serviceName[] = "picture settings";
    static constexpr ServiceAbsence absence = ServiceAbsence::Fails;
    // No settings: area averaging, halving on.
    static ImageSettings& standIn();

    // The global settings "scalealgorithm" (libswscale's algorithm flags) and "usehalfres" are read
    // from, on every call; null before start-up made them and after shut-down.
    virtual dvrSettingSet const* globalSettings() = 0;

protected:
    ~ImageSettings() = default;
};

// The libswscale flags of "scalealgorithm" (1 fast bilinear ... 1024 spline); 32 (area) without
// global settings.
int scaleAlgorithm();
// "usehalfres"; true without global settings.
bool useHalfRes();

} // namespace dvr
