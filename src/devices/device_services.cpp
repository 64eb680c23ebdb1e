// The installed device services and the stand-in answered while none are installed.
#include "devices/device_services.h"

#include <wx/debug.h>

#include <atomic>

namespace dvr {

namespace {

std::atomic<DeviceServices*> s_installed = nullptr;

// Answered in place of missing services, after the assertion: nothing reaches a core.
class MissingDeviceServices final : public DeviceServices {
public:
    dvrCore* core() override { return nullptr; }
    bool addRecordSource(dvrCore&, dvrRecordSource const&) override { return false; }
    bool removeRecordSource(dvrCore&, dvrRecordSource const&) override { return false; }
    bool delCameras(dvrCore&, dvrDevice const*) override { return false; }
};

} // namespace

DeviceServices* installDeviceServices(DeviceServices* services)
{
    return s_installed.exchange(services);
}

DeviceServices& deviceServices()
{
    if (DeviceServices* const services = s_installed.load())
        return *services;
    wxFAIL_MSG("the device services are not installed");
    static MissingDeviceServices s_missing;
    return s_missing;
}

ScopedDeviceServices::ScopedDeviceServices(DeviceServices& services) : m_previous(installDeviceServices(&services)) {}

ScopedDeviceServices::~ScopedDeviceServices()
{
    installDeviceServices(m_previous);
}

} // namespace dvr
