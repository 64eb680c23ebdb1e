// The serial settings service's stand-in and row.
#include "serial/serial_settings.h"

namespace dvr {

namespace {

class StandIn final : public SerialSettings {
public:
    dvrSettingSet const* globalSettings() override { return nullptr; }
};

StandIn s_standIn;
ServiceRegistration const s_registration = ServiceRegistration::of<SerialSettings>();

} // namespace

SerialSettings& SerialSettings::standIn()
{
    return s_standIn;
}

} // namespace dvr
