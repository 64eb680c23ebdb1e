// The core's device services: the process-wide core and the calls devices make on their own core.
#include "core/core_device_services.h"

#include "core/console.h"
#include "core/core.h"
#include "devices/camera.h"
#include "devices/device.h"
#include "runtime/weak_shared_object.h"

namespace dvr {

dvrCore* CoreDeviceServices::core()
{
    return g_core;
}

bool CoreDeviceServices::addRecordSource(dvrCore& core, dvrRecordSource const& source)
{
    return core.addRecordSource(source);
}

bool CoreDeviceServices::removeRecordSource(dvrCore& core, dvrRecordSource const& source)
{
    return core.removeRecordSource(source);
}

bool CoreDeviceServices::delCameras(dvrCore& core, dvrDevice const* device)
{
    return core.delCameras(device);
}

void CoreDeviceServices::deleteObjectLater(dvrCore& core, dvrSharedObject<dvrObject> const& object)
{
    // Queued to the core's own events, which the main loop handles; the core drops them when it goes.
    dvrWeakSharedObject<dvrObject> const weak(object);
    core.callOnMainThread([&core, weak] {
        // By identity: another object may answer to the same name.
        if (dvrSharedObject<dvrObject> const target = weak.get())
            core.removeListedObject(target);
    });
}

dvrSharedObject<dvrObject> CoreDeviceServices::object(dvrCore& core, UString const& name)
{
    return core.getObject(name);
}

void CoreDeviceServices::queueCommand(dvrCommand const& command)
{
    getConsole().queueCommand(command);
}

std::vector<dvrSharedObject<dvrObject>> CoreDeviceServices::objects()
{
    dvrCore const* const core = g_core;
    if (core == nullptr)
        return {};
    dvrSharedObject<dvrCore::ObjectList const> const list = core->getObjects();
    return list ? *list : std::vector<dvrSharedObject<dvrObject>>();
}

std::vector<dvrSharedObject<dvrDevice>> CoreDeviceServices::devices()
{
    dvrCore const* const core = g_core;
    if (core == nullptr)
        return {};
    dvrSharedObject<dvrCore::DeviceList const> const list = core->devices().getDevices();
    return list ? *list : std::vector<dvrSharedObject<dvrDevice>>();
}

bool CoreDeviceServices::addObject(dvrSharedObject<dvrObject> const& object)
{
    dvrCore* const core = g_core;
    return core != nullptr && core->add(object);
}

dvrSharedObject<dvrObject> CoreDeviceServices::camera(UString const& name, UString const& deviceName)
{
    dvrCore* const core = g_core;
    if (core == nullptr)
        return {};
    return dvrSharedObject<dvrObject>(core->devices().getCamera(name, deviceName));
}

dvrSharedObject<dvrObject> CoreDeviceServices::cameraById(int device, int channel)
{
    dvrCore* const core = g_core;
    if (core == nullptr)
        return {};
    return dvrSharedObject<dvrObject>(core->devices().findCamera(device, channel));
}

void CoreDeviceServices::observeLogins(dvrCore& core, dvrObserver& observer)
{
    core.addObserver(&observer, DVR_NOTIFY_LOGIN);
}

} // namespace dvr
