// The recording store settings service's stand-in.
#include "store/store_settings.h"

namespace dvr {

namespace {

// Answers the store settings with grouping off and both age limits 0, from one static object that
// standIn() returns; the inherited time-lookup setters do nothing.
class NoStoreSettings final : public StoreSettings {
public:
    bool gopIndex() override { return false; }
    int maxRecordDays() override { return 0; }
    int maxPlateDays() override { return 0; }
};

NoStoreSettings s_storeSettingsStandIn;
ServiceRegistration const s_storeSettingsRegistration = ServiceRegistration::of<StoreSettings>();

} // namespace

StoreSettings& StoreSettings::standIn()
{
    return s_storeSettingsStandIn;
}

} // namespace dvr
