// The recorder protocol server services' stand-in.
#include "server/server_services.h"

#include "devices/camera.h"
#include "devices/device.h"

namespace dvr {

namespace {

class NoServerServices final : public ServerServices {
public:
    void parseAndQueue(UString const&) override {}
    dvrSharedObject<dvrDevice> getDevice(UString const&) override { return {}; }
    dvrSharedObject<dvrCamera> getCamera(UString const&) override { return {}; }
    bool addDevice(dvrSharedObject<dvrDevice> const&) override { return false; }
    void watchdogAdd(void*, int, char const*) override {}
    void watchdogReport(void*) override {}
    void watchdogRemove(void*) override {}
};

NoServerServices s_serverServicesStandIn;
ServiceRegistration const s_serverServicesRegistration = ServiceRegistration::of<ServerServices>();

} // namespace

std::vector<dvrSharedObject<dvrDevice>> ServerServices::getDevicesOfType(UString const&)
{
    return {};
}

ServerServices& ServerServices::standIn()
{
    return s_serverServicesStandIn;
}

} // namespace dvr
