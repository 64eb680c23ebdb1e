// The recording store watchdog service's stand-in.
#include "store/store_watchdog.h"

namespace dvr {

namespace {

// Accepts the store's watchdog calls and does nothing with them, keeping no keys, so threads can
// report unwatched; standIn() returns the one static object.
class NoStoreWatchdog final : public StoreWatchdog {
public:
    void add(void*, int, char const*) override {}
    void report(void*) override {}
    void remove(void*) override {}
};

NoStoreWatchdog s_storeWatchdogStandIn;
ServiceRegistration const s_storeWatchdogRegistration = ServiceRegistration::of<StoreWatchdog>();

} // namespace

StoreWatchdog& StoreWatchdog::standIn()
{
    return s_storeWatchdogStandIn;
}

} // namespace dvr
