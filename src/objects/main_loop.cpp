// The main loop service's stand-in and row.
#include "objects/main_loop.h"

namespace dvr {

namespace {

class MainLoopStandIn final : public MainLoop {
public:
    dvrNotifier* interfaceNotifier() override { return nullptr; }
};

MainLoopStandIn s_mainLoopStandIn;
ServiceRegistration const s_mainLoopRegistration = ServiceRegistration::of<MainLoop>();

} // namespace

MainLoop& MainLoop::standIn()
{
    return s_mainLoopStandIn;
}

} // namespace dvr
