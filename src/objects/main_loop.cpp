// The main loop service's stand-in and row.
#include "objects/main_loop.h"

namespace dvr {

namespace {

class StandIn final : public MainLoop {
public:
    dvrNotifier* interfaceNotifier() override { return nullptr; }
};

StandIn s_standIn;
ServiceRegistration const s_registration = ServiceRegistration::of<MainLoop>();

} // namespace

MainLoop& MainLoop::standIn()
{
    return s_standIn;
}

} // namespace dvr
