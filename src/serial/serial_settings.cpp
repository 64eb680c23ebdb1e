// The serial settings service's stand-in and row.
#include "serial/serial_settings.h"

namespace dvr {

namespace {

class SerialSettingsStandIn final : public SerialSettings {
public:
    dvrSettingSet const* globalSettings() override { return nullptr; }
};

SerialSettingsStandIn s_serialSettingsStandIn;
ServiceRegistration const s_serialSettingsRegistration = ServiceRegistration::of<SerialSettings>();

} // namespace

SerialSettings& SerialSettings::standIn()
{
    return s_serialSettingsStandIn;
}

} // namespace dvr
