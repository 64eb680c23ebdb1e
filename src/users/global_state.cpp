// The global state service's stand-in and row.
#include "users/global_state.h"

namespace dvr {

namespace {

class StandIn final : public GlobalState {
public:
    dvrSettingSet* globalSettings() override { return nullptr; }
    bool isInitializing() override { return false; }
};

StandIn s_standIn;
ServiceRegistration const s_registration = ServiceRegistration::of<GlobalState>();

} // namespace

GlobalState& GlobalState::standIn()
{
    return s_standIn;
}

} // namespace dvr
