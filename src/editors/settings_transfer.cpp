// The settings transfer service's stand-in and its row.
#include "editors/settings_transfer.h"

namespace dvr {

namespace {

class SettingsTransferStandIn final : public SettingsTransfer {
public:
    bool createSettings(UString&) override { return false; }
    void queueImportSettings(UString const&, std::uint16_t) override {}
};

SettingsTransferStandIn s_settingsTransferStandIn;
ServiceRegistration const s_settingsTransferRegistration = ServiceRegistration::of<SettingsTransfer>();

} // namespace

SettingsTransfer& SettingsTransfer::standIn()
{
    return s_settingsTransferStandIn;
}

} // namespace dvr
