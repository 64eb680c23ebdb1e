// dvr::SerialSettings: what the serial ports ask of the application above them: the global settings
// that hold each port's speed and parity.
#pragma once

#include "runtime/service.h"

class dvrSettingSet;

namespace dvr {

// Implemented by the application and installed by start-up; tests install a fake. Any thread may
// call it.
class SerialSettings {
public:
    static constexpr char serviceName[] = "serial port settings";
    static constexpr ServiceAbsence absence = ServiceAbsence::Fails;
    // No settings: every port opens at 9600 bits per second without parity.
    static SerialSettings& standIn();

    // The global settings that speeds and parities are read from; null before start-up made them and
    // after shut-down.
    virtual dvrSettingSet const* globalSettings() = 0;

protected:
    ~SerialSettings() = default;
};

} // namespace dvr
