// No global settings for the serial ports while it lives: every port opens with the defaults.
#pragma once

#include "serial/serial_settings.h"

namespace dvr::testing {

struct NoSerialSettings final : SerialSettings {
    dvrSettingSet const* globalSettings() override { return nullptr; }
    ScopedService<SerialSettings> const installed{this};
};

} // namespace dvr::testing
