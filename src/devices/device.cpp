// The device base class and the creation of devices by type key.
#include "devices/device.h"

#include "objects/setting_set.h"

#include <wx/log.h>

dvrDevice::dvrDevice(dvrCore* core) : dvrObject(core)
{
    dvrSettingSet& settings = *getSettingSet();
    settings.setType(dvr::US("device"));
    settings.addHidden(dvr::US("ID"), DVR_VALUE_INT);
    settings.setIn(dvr::US("ID"), -1);
}

int dvrDevice::getID() const
{
    dvrSettingSet const& settings = *getSettingSet();
    return settings.has(dvr::US("ID")) ? settings.getI(dvr::US("ID")) : -1;
}

dvrDevice* createDeviceOfType(dvr::UString const& typeKey)
{
    return dvr::createDeviceOfType(getSupportedDevices(), typeKey);
}

dvrDevice* dvr::createDeviceOfType(DeviceTypeList const& types, UString const& typeKey)
{
    for (PeripheralFactory<dvrDevice> const& record : types) {
        if (record.typeKey.getUTF8() != typeKey.getUTF8())
            continue;
        if (record.creator == nullptr)
            break;
        if (dvrDevice* const device = record.creator(typeKey.getLegacy().c_str(), record.userData))
            return device;
        break;
    }
    wxLogError("[DEVICE] Device type %s not handled in createDeviceOfType().", typeKey.getWX());
    return nullptr;
}
