// The connection attempts of a generic TCP client device and its connection-failure system error.
#include "fieldio/generic_ip_client_connector.h"

#include "fieldio/generic_ip_client.h"
#include "fieldio/translate.h"
#include "network/ip_address.h"
#include "network/network.h"
#include "objects/error.h"
#include "objects/setting_set.h"
#include "runtime/notify_flag.h"

#include <memory>
#include <thread>

namespace dvr {

Device_genericIPClient_connector::Device_genericIPClient_connector(Device_genericIPClient* device)
    : Task(0), m_device(device)
{
    device->addObserver(this, DVR_NOTIFY_DESTROYED);
}

Device_genericIPClient_connector::~Device_genericIPClient_connector()
{
    detachNotifiers();
}

UString Device_genericIPClient_connector::errorId(UString const& deviceName)
{
    return UString::format(US("connectionfailure_%s"), deviceName);
}

void Device_genericIPClient_connector::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data)
{
    dvrObserver::receiveNotify(notifier, flag, data);
    if (flag != DVR_NOTIFY_DESTROYED)
        return;
    std::lock_guard const lock(m_lock);
    if (m_device != nullptr && notifier == static_cast<dvrNotifier*>(m_device))
        m_device = nullptr;
}

void Device_genericIPClient_connector::abort()
{
    while (executing()) {
        m_abort = true;
        std::this_thread::yield();
    }
}

bool Device_genericIPClient_connector::checkForAbort()
{
    checkAlarm();
    return m_abort.load();
}

void Device_genericIPClient_connector::setState(char const* text)
{
    if (m_device != nullptr)
        m_device->getSettingSet()->setS(US("connectionstate"), fieldio::tr(text));
}

void Device_genericIPClient_connector::lockAndSetState(char const* text)
{
    std::lock_guard const lock(m_lock);
    setState(text);
}

void Device_genericIPClient_connector::execute()
{
    m_abort = false;
    std::optional<dvrIPAddress> address;
    {
        std::lock_guard const lock(m_lock);
        if (m_device != nullptr) {
            dvrSettingSet const& settings = *m_device->getSettingSet();
            UString const host = settings.getS(US("host"));
            if (!host.empty()) {
                int const port = settings.getI(US("port"));
                if (port > 0)
                    address.emplace(host, port);
            }
        }
    }
    if (!address) {
        lockAndSetState("Disconnected");
        return;
    }
    {
        std::lock_guard const lock(m_lock);
        if (!m_failingSince)
            m_failingSince = dvrTime::now();
    }
    checkAlarm();
    lockAndSetState("Connecting");

    std::unique_ptr<dvrNetworkClient> client(dvrNetworkClient::create());
    if (!client)
        return;
    int error = 0;
    client->connect(*address, &error, this);
    if (client->isSocketGood()) {
        std::lock_guard const lock(m_lock);
        if (m_device == nullptr)
            return;
        resolveSystemError(errorId(m_device->getName()));
        m_failingSince.reset();
        m_alarmRaised = false;
        dvrSharedObject<dvrNetwork> const connection(client.release());
        m_device->attachConnection(connection);
        setState("Ok");
        return;
    }
    lockAndSetState("Connection failed");
}

void Device_genericIPClient_connector::checkAlarm()
{
    if (m_alarmRaised)
        return;
    std::lock_guard const lock(m_lock);
    if (m_device == nullptr || !m_failingSince)
        return;
    dvrSettingSet const& settings = *m_device->getSettingSet();
    if (settings.getI(US("erroronconnectionfailure")) == 0)
        return;
    dvrTime const deadline = *m_failingSince + dvrTime(settings.getI(US("connectionfailuretimeout")), 0);
    if (!(deadline < dvrTime::now()))
        return;
    systemError(errorId(m_device->getName()), US("Connection failure"), m_device->getLabel());
    m_alarmRaised = true;
}

} // namespace dvr
