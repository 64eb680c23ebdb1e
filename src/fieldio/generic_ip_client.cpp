// The generic TCP client device: its settings, capture start and stop, reconnects and the hand-over
// of a new connection.
#include "fieldio/generic_ip_client.h"

#include "devices/device_services.h"
#include "fieldio/generic_ip_client_connector.h"
#include "fieldio/translate.h"
#include "objects/core_services.h"
#include "objects/setting_set.h"
#include "runtime/login_state.h"
#include "runtime/task_scheduler.h"
#include "tools/command.h"

#include <utility>

namespace dvr {

using fieldio::tr;

// m_brokenRequest is held while a connection is still to be made: taken here and again by
// stopCapture, given up by attachConnection.
Device_genericIPClient::Device_genericIPClient()
    : dvrObject(deviceServices().core()), dvrDevice(deviceServices().core()),
      m_connector(new Device_genericIPClient_connector(this)), m_brokenRequest(m_brokenRequestHandler.request(nullptr))
{
    dvrSettingSet& settings = *getSettingSet();
    {
        auto const group = settings.createGroup(US("grp_connection"), tr("Connection settings"), 0);
        settings.add(US("enable"), tr("Enable"), UString(), {DVR_CHECKBOX, DVR_VALUE_INT});
        settings.add(US("host"), tr("IP address or host name"), UString(), {DVR_TEXT, DVR_VALUE_STRING});
        settings.add(US("port"), tr("Port"), UString(), {DVR_TEXT, DVR_VALUE_INT});
        settings.add(US("connectionstate"), tr("Connection status"), UString(), {DVR_TEXT, DVR_VALUE_STRING},
                     DVR_SETTING_READONLY | DVR_SETTING_NOSAVE);
        settings.add(US("reconnect"), tr("Reconnect"), UString(), {DVR_BUTTON, DVR_VALUE_INT}, DVR_SETTING_NOSAVE);
    }
    {
        auto const group = settings.createGroup(US("grp_errorhandling"), tr("Error handling"), DVR_SETTING_COPYABLE);
        settings.add(US("erroronconnectionfailure"), tr("Error on connection failure"), UString(),
                     {DVR_CHECKBOX, DVR_VALUE_INT});
        settings.add(US("connectionfailuretimeout"), tr("Connection failure error timeout"), UString(),
                     {DVR_NUMBER, DVR_VALUE_INT}, {0, 99999}, 0);
    }
    settings.setDepend(US("connectionfailuretimeout"), US("erroronconnectionfailure"));
    settings.setIn(US("erroronconnectionfailure"), 1);
    settings.setIn(US("connectionfailuretimeout"), 10);
    settings.setIn(US("enable"), 1);
    m_captureRequest = requestCapture();
}

Device_genericIPClient::~Device_genericIPClient()
{
    notify(DVR_NOTIFY_DESTROYED);
    deinit();
    replaceHandle(m_brokenRequest, RequestHandle());
    // The repetition goes before the connector it was scheduled with, and the connector, which was
    // built with a pointer to this device, before the connection.
    replaceHandle(m_repetition, RequestHandle());
    m_connector = dvrSharedObject<Device_genericIPClient_connector>();
    {
        std::lock_guard const lock(m_connectionLock);
        m_connection = dvrSharedObject<dvrNetwork>();
    }
    m_captureRequest = RequestHandle();
}

bool Device_genericIPClient::startCapture()
{
    bool const started = dvrDevice::startCapture();
    LoginState::SystemScope const system;
    // Without a scheduler no attempts are scheduled, and the result is still the base's. The
    // attempts repeat until attachConnection or stopCapture drops the handle.
    if (TaskScheduler* const scheduler = coreServices().taskScheduler())
        replaceHandle(m_repetition, scheduler->scheduleRepeatedTask(m_connector, sc_attemptInterval));
    return started;
}

void Device_genericIPClient::stopCapture()
{
    // The flag comes first so that an operation polling checkForAbort gives up; ending the
    // repetition next keeps a new attempt from following the aborted one.
    m_abort = true;
    replaceHandle(m_repetition, RequestHandle());
    m_connector->abort();
    // An attempt that connected while it was being stopped has cleared the flag again.
    m_abort = true;
    replaceHandle(m_brokenRequest, m_brokenRequestHandler.request(nullptr));
    // The swap takes the connection out under the lock and releases it afterwards, so that callers
    // of getConnection do not wait for a close. A caller that still has a copy keeps it open.
    dvrSharedObject<dvrNetwork> old;
    {
        std::lock_guard const lock(m_connectionLock);
        std::swap(old, m_connection);
    }
    old = dvrSharedObject<dvrNetwork>();
    dvrDevice::stopCapture();
}

void Device_genericIPClient::handleCommand(dvrCommand const& command)
{
    // Must come first: the "enable" branch below reads the setting back and needs the new value.
    dvrDevice::handleCommand(command);
    if (command.isIdent(US("reconnect"))) {
        // Stops capture; dropping the request at once lets it start again while it is requested.
        static_cast<void>(requestCaptureStop());
    } else if (command.isIdent(US("enable"))) {
        if (getSettingSet()->getB(US("enable"))) {
            m_captureRequest = requestCapture();
        } else {
            m_captureRequest = RequestHandle();
            getSettingSet()->setS(US("connectionstate"), tr("Disabled"));
        }
    }
}

// For a device named gate this queues "set device gate reconnect int 1", which handleCommand takes
// up in its "reconnect" branch. A thread that stopCapture joins can therefore ask for a reconnect
// without having to join itself.
void Device_genericIPClient::queueReconnect()
{
    dvrCommand command(US("set"));
    command << US("device") << getName() << US("reconnect") << US("int") << 1;
    deviceServices().queueCommand(command);
}

// The copy is made under the lock and keeps the connection alive for the caller after stopCapture
// has dropped the device's own; it is empty when there is none.
dvrSharedObject<dvrNetwork> Device_genericIPClient::getConnection() const
{
    std::lock_guard const lock(m_connectionLock);
    return m_connection;
}

bool Device_genericIPClient::checkForAbort()
{
    return m_abort.load();
}

void Device_genericIPClient::attachConnection(dvrSharedObject<dvrNetwork> const& connection)
{
    m_abort = false;
    replaceHandle(m_repetition, RequestHandle());
    {
        std::lock_guard const lock(m_connectionLock);
        if (&connection != &m_connection)
            m_connection = connection;
    }
    replaceHandle(m_brokenRequest, RequestHandle());
    // Comes last, with the connection stored and no lock held: the intercom client's override
    // starts a thread that calls getConnection at once and, finding none, would ask for a
    // reconnect.
    onConnectionOpened();
}

// After the swap the by-value parameter holds the old handle, which is destroyed with it. An empty
// replacement just ends the held request.
void Device_genericIPClient::replaceHandle(RequestHandle& held, RequestHandle replacement)
{
    {
        std::lock_guard const lock(m_handlesLock);
        std::swap(held, replacement);
    }
    // The old request ends here, outside the lock: its end is signalled.
}

} // namespace dvr
