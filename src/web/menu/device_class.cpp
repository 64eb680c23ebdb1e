// httpXml::getDeviceClass: device categories as the settings menu's classes.
#include "web/menu/device_class.h"

#include "devices/device.h"
#include "devices/peripheral_factory.h"

namespace httpXml {

dvr::UString getDeviceClass(PeripheralFactory<dvrDevice> const* type)
{
    if (type == nullptr)
        return {};
    switch (type->category) {
    case dvr::DeviceCategory::CaptureBoard:
        return dvr::US("captureboard");
    case dvr::DeviceCategory::IODevice:
        return dvr::US("iodevice");
    case dvr::DeviceCategory::Remote:
        return dvr::US("remote");
    default:
        return {};
    }
}

} // namespace httpXml
