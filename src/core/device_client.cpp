// The remote-recorder link device, as far as the core uses it.
#include "core/device_client.h"

#include "objects/setting_set.h"
#include "tools/command.h"

dvrDevice_client::dvrDevice_client(dvrCore* core, Mode mode) : dvrObject(core), dvrDevice(core), m_mode(mode)
{
    dvrSettingSet& settings = *getSettingSet();
    settings.addHidden(dvr::US("name"), DVR_VALUE_STRING);
    settings.addHidden(dvr::US("sernr"), DVR_VALUE_INT);
    settings.addHidden(dvr::US("host"), DVR_VALUE_STRING);
    settings.addHidden(dvr::US("port"), DVR_VALUE_INT);
    settings.addHidden(dvr::US("sitenumber"), DVR_VALUE_INT);
    settings.addHidden(dvr::US("disconnect"), DVR_VALUE_INT, DVR_SETTING_NOSAVE);
}

dvr::UString dvrDevice_client::getType() const
{
    return dvr::US("client");
}

void dvrDevice_client::handleCommand(dvrCommand const& command)
{
    // No connection exists yet, so "disconnect" has nothing to close.
    dvrDevice::handleCommand(command);
}

int dvrDevice_client::getServerSerial() const
{
    return getSettingSet()->getI(dvr::US("sernr"));
}

dvrSharedObject<dvrConnection> dvrDevice_client::getConnection() const
{
    return {};
}
