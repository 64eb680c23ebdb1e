// dvr::CoreDeviceServices: the core's side of what devices and cameras ask of it.
#pragma once

#include "devices/device_services.h"

namespace dvr {

// Devices made by a type's creator belong to the process-wide core g_core (none while it does not
// exist); the other services act on the core a device names, through dvrCore's own functions.
// Stateless: one instance serves every core. Any thread.
class CoreDeviceServices final : public DeviceServices {
public:
    dvrCore* core() override;
    bool addRecordSource(dvrCore& core, dvrRecordSource const& source) override;
    bool removeRecordSource(dvrCore& core, dvrRecordSource const& source) override;
    bool delCameras(dvrCore& core, dvrDevice const* device) override;
    void deleteObjectLater(dvrCore& core, dvrSharedObject<dvrObject> const& object) override;
    dvrSharedObject<dvrObject> object(dvrCore& core, UString const& name) override;
    void queueCommand(dvrCommand const& command) override;
    std::vector<dvrSharedObject<dvrObject>> objects() override;
    std::vector<dvrSharedObject<dvrDevice>> devices() override;
    bool addObject(dvrSharedObject<dvrObject> const& object) override;
    dvrSharedObject<dvrObject> camera(UString const& name, UString const& deviceName) override;
    dvrSharedObject<dvrObject> cameraById(int device, int channel) override;
    void observeLogins(dvrCore& core, dvrObserver& observer) override;
};

} // namespace dvr
