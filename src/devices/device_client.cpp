// The remote-recorder link device, as far as the core uses it.
#include "devices/device_client.h"

#include "devices/device_services.h"
#include "objects/setting_set.h"
#include "tools/command.h"

#include <cstdlib>
#include <utility>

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
    dvrDevice::handleCommand(command);
    if (command.isIdent(dvr::US("disconnect")) && command.isType(dvr::US("int")) &&
        std::atoi(command.param[4].getUTF8().c_str()) != 0)
        closeLink();
}

int dvrDevice_client::getServerSerial() const
{
    return getSettingSet()->getI(dvr::US("sernr"));
}

dvrSharedObject<dvrConnection> dvrDevice_client::getConnection() const
{
    std::lock_guard lock(m_connectionLock);
    return m_connection;
}

void dvrDevice_client::setConnection(dvrSharedObject<dvrConnection> connection)
{
    bool wasConnected = false;
    bool const connected = static_cast<bool>(connection);
    {
        std::lock_guard lock(m_connectionLock);
        wasConnected = static_cast<bool>(m_connection);
        m_connection = std::move(connection);
    }
    dvrCore* const core = getCore();
    if (core == nullptr || wasConnected == connected)
        return;
    if (connected)
        dvr::deviceServices().addRecordSource(*core, getRecordSource());
    else
        dvr::deviceServices().removeRecordSource(*core, getRecordSource());
}

dvrRecordSource dvrDevice_client::getRecordSource() const
{
    return dvrRecordSource(getName(), dvr::UString());
}

void dvrDevice_client::closeLink()
{
    if (!getConnection())
        return;
    setConnection(dvrSharedObject<dvrConnection>());
    if (dvrCore* const core = getCore())
        dvr::deviceServices().delCameras(*core, this);
}
