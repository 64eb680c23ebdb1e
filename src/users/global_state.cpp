// The global state service's stand-in and row.
#include "users/global_state.h"

namespace dvr {

namespace {

class GlobalStateStandIn final : public GlobalState {
public:
    dvrSettingSet* globalSettings() override { return nullptr; }
    bool isInitializing() override { return false; }
};

GlobalStateStandIn s_globalStateStandIn;
ServiceRegistration const s_globalStateRegistration = ServiceRegistration::of<GlobalState>();

} // namespace

GlobalState& GlobalState::standIn()
{
    return s_globalStateStandIn;
}

} // namespace dvr
