// The core's device services: the process-wide core and the calls devices make on their own core.
#include "core/core_device_services.h"

#include "core/core.h"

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

} // namespace dvr
