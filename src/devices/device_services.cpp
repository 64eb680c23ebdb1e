// The installed device services and the stand-in answered while none are installed.
#include "devices/device_services.h"

#include "devices/device.h"
#include "objects/object.h"

namespace dvr {

namespace {

// Answered in place of missing services, after the assertion: nothing reaches a core.
class MissingDeviceServices final : public DeviceServices {
public:
    dvrCore* core() override { return nullptr; }
    bool addRecordSource(dvrCore&, dvrRecordSource const&) override { return false; }
    bool removeRecordSource(dvrCore&, dvrRecordSource const&) override { return false; }
    bool delCameras(dvrCore&, dvrDevice const*) override { return false; }
    void deleteObjectLater(dvrCore&, dvrSharedObject<dvrObject> const&) override {}
    dvrSharedObject<dvrObject> object(dvrCore&, UString const&) override { return {}; }
    void queueCommand(dvrCommand const&) override {}
};

ServiceRegistration const s_deviceServicesRegistration = ServiceRegistration::of<DeviceServices>();

} // namespace

DeviceServices& DeviceServices::standIn()
{
    // Built on the first call and kept to the end of the process, so the returned reference stays
    // valid; the language makes this first construction thread-safe.
    static MissingDeviceServices s_missing;
    return s_missing;
}

// This and the four definitions below are defaults rather than pure virtuals, so
// MissingDeviceServices and small test implementations can leave them out and still answer empty
// or false.
std::vector<dvrSharedObject<dvrObject>> DeviceServices::objects()
{
    return {};
}

bool DeviceServices::addObject(dvrSharedObject<dvrObject> const&)
{
    return false;
}

dvrSharedObject<dvrObject> DeviceServices::camera(UString const&, UString const&)
{
    return {};
}

dvrSharedObject<dvrObject> DeviceServices::cameraById(int, int)
{
    return {};
}

std::vector<dvrSharedObject<dvrDevice>> DeviceServices::devices()
{
    return {};
}

DeviceServices* installDeviceServices(DeviceServices* services)
{
    return installService<DeviceServices>(services);
}

DeviceServices& deviceServices()
{
    return service<DeviceServices>();
}

ScopedDeviceServices::ScopedDeviceServices(DeviceServices& services) : m_previous(installDeviceServices(&services)) {}

ScopedDeviceServices::~ScopedDeviceServices()
{
    // Puts back what the constructor found, null included. With scope B opened inside scope A, B
    // reinstalls A's services and A then reinstalls the original; ended the other way round, B
    // would leave A's services installed after A's scope is over.
    installDeviceServices(m_previous);
}

} // namespace dvr
