// The SMTP alarm receiver device: its settings, listening, the bounds on sessions and the hand-over
// of connections to session tasks.
#include "mail/receiver/device_smtpserver.h"

#include "devices/device_services.h"
#include "devices/type_registry.h"
#include "mail/receiver/smtp_alarm_task.h"
#include "network/network.h"
#include "objects/setting_set.h"
#include "runtime/task_scheduler.h"
#include "tools/command.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <cstdlib>

namespace dvr {

namespace {

dvrDevice* createSmtpServer(char const*, void*)
{
    return new Device_smtpserver();
}

DeviceAdder const s_smtpServerAdder(PeripheralFactory<dvrDevice>(0, "smtpserver", "SMTP alarm receiver",
                                                                 &createSmtpServer, nullptr, nullptr,
                                                                 Cameraness::NotCamera, DeviceCategory::Service));

UString tr(char const* text)
{
    return UString::fromWX(wxGetTranslation(text));
}

std::mutex s_bindHostLock;
UString s_bindHost; // guarded by s_bindHostLock

} // namespace

// The open sessions by peer address. Shared with each session's ticket, which gives its place back
// when the task goes, also after the device is gone. Any thread.
class Device_smtpserver::Sessions : public std::enable_shared_from_this<Sessions> {
public:
    // A ticket for a session from host, or none when the bounds are reached.
    std::shared_ptr<void> take(std::string const& host)
    {
        std::lock_guard const lock(m_lock);
        if (m_total >= sc_maxSessions || m_byHost[host] >= sc_maxSessionsPerAddress)
            return nullptr;
        ++m_total;
        ++m_byHost[host];
        std::shared_ptr<Sessions> self = shared_from_this();
        return std::shared_ptr<void>(new int(0), [self, host](void* ticket) {
            delete static_cast<int*>(ticket);
            self->give(host);
        });
    }

private:
    void give(std::string const& host)
    {
        std::lock_guard const lock(m_lock);
        --m_total;
        if (--m_byHost[host] == 0)
            m_byHost.erase(host);
    }

    std::mutex m_lock;
    std::size_t m_total = 0;                     // guarded by m_lock
    std::map<std::string, std::size_t> m_byHost; // guarded by m_lock
};

Device_smtpserver::Device_smtpserver()
    : dvrObject(deviceServices().core()), dvrDevice(deviceServices().core()), m_sessions(std::make_shared<Sessions>()),
      m_scheduler(new TaskScheduler(static_cast<int>(sc_maxSessions)))
{
    m_accepter.signal.connect(m_acceptSlot);
    dvrSettingSet& settings = *getSettingSet();
    settings.add(US("port"), tr("Server port"),
                 tr("The TCP port for incoming SMTP connections. The standard SMTP port, 25, is not used by "
                    "default, because some systems will require special permissions to use this port."),
                 {DVR_TEXT, DVR_VALUE_INT});
    settings.setIn(US("port"), sc_defaultPort);
    settings.add(US("allowedsenders"), tr("Allowed senders"),
                 tr("The IP addresses, separated by commas, that may deliver alarm mail. When empty, every "
                    "address may."),
                 {DVR_TEXT, DVR_VALUE_STRING});
}

Device_smtpserver::~Device_smtpserver()
{
    deinit();
    m_acceptSlot.disconnectAll(WaitMode::Wait);
    notify(DVR_NOTIFY_DESTROYED);
    // Ends the sessions (each is aborted) and their workers.
    m_scheduler->destroy();
    m_captureRequest = RequestHandle();
}

void Device_smtpserver::setBindHost(UString const& host)
{
    std::lock_guard const lock(s_bindHostLock);
    s_bindHost = host;
}

int Device_smtpserver::port() const
{
    std::lock_guard const lock(m_accepterLock);
    return m_accepter.port();
}

bool Device_smtpserver::doInit()
{
    // Listening is wanted for the device's whole life.
    m_captureRequest = requestCapture();
    return dvrDevice::doInit();
}

bool Device_smtpserver::startCapture()
{
    dvrDevice::startCapture();
    std::lock_guard const lock(m_accepterLock);
    {
        std::lock_guard const bindLock(s_bindHostLock);
        m_accepter.setBindHost(s_bindHost);
    }
    bool const started = m_accepter.start(getSettingSet()->getI(US("port")));
    if (!started)
        dvrDevice::stopCapture();
    return started;
}

void Device_smtpserver::stopCapture()
{
    dvrDevice::stopCapture();
    std::lock_guard const lock(m_accepterLock);
    m_accepter.stop();
}

void Device_smtpserver::handleCommand(dvrCommand const& command)
{
    if (command.isType(US("int"))) {
        getSettingSet()->setIn(command.param[2], std::atoi(command.param[4].getUTF8().c_str()));
        if (command.isIdent(US("port"))) {
            // Stops listening; dropping the request at once lets it start again on the new port.
            static_cast<void>(requestCaptureStop());
        }
    }
    dvrDevice::handleCommand(command);
}

bool Device_smtpserver::allowedSender(std::string const& host) const
{
    UString const allowed = getSettingSet()->getS(US("allowedsenders"));
    if (allowed.trim().empty())
        return true;
    for (UString const& entry : allowed.split(','))
        if (entry.trim().getUTF8() == host)
            return true;
    return false;
}

void Device_smtpserver::onNewConnection(dvrSharedObject<dvrNetwork> connection)
{
    if (!connection || !connection->isSocketGood())
        return;
    std::string host = connection->getRemoteAddress().getHost().getUTF8();
    // An IPv4 peer of the dual-stack socket shows as a mapped address.
    if (host.rfind("::ffff:", 0) == 0)
        host.erase(0, 7);
    if (!allowedSender(host)) {
        wxLogMessage("[SMTP_SERVER] %s is not among the allowed senders; connection closed.", wxString::FromUTF8(host));
        connection->disconnect();
        return;
    }
    std::shared_ptr<void> ticket = m_sessions->take(host);
    if (!ticket) {
        wxLogMessage("[SMTP_SERVER] Too many connections (from %s); connection closed.", wxString::FromUTF8(host));
        connection->sendText("421 Too many connections, try again later\r\n", nullptr);
        connection->disconnect();
        return;
    }
    // A refused push (the scheduler stopping) deletes nothing of ours: the task is dropped here.
    auto* const task = new SMTPAlarmTask(connection, 0, std::move(ticket));
    if (!m_scheduler->pushTask(task))
        delete task;
}

} // namespace dvr
