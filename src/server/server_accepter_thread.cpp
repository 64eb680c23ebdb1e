// The accept loop of the recorder protocol server and its LAN discovery answer.
#include "server/server_accepter_thread.h"

#include "network/lan_broadcaster.h"
#include "network/network_bsdsockets.h"
#include "network/search_proof.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "protocol/serial_number.h"
#include "runtime/thread_name.h"
#include "server/device_server.h"
#include "server/server_services.h"
#include "tools/console_notice.h"
#include "users/global_state.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <system_error>
#include <vector>

// Listens for protocol clients on a thread of its own, hands accepted connections to the device
// server and keeps the LAN discovery answer up to date. init() binds the socket and starts
// Entry(), which alternates runPass() with a wait that ends on activity, after an interval or on
// stop(). The socket, the port and the broadcaster are shared with calling threads and used under
// m_lock, while the stop flag has m_stopLock and a condition variable. A change of the recorder's
// name arrives through receiveNotify() and replaces the discovery message in place.
dvrServerAccepterThread::dvrServerAccepterThread(dvrDevice_server* server) : m_server(server)
{
    if (dvr::GlobalState* const state = dvr::installedService<dvr::GlobalState>()) {
        if (dvrSettingSet* const settings = state->globalSettings())
            settings->addObserver(this, DVR_NOTIFY_SETTING_CHANGE);
    }
}

dvrServerAccepterThread::~dvrServerAccepterThread()
{
    // Done first, so that no settings notice arrives while stop() is taking the members down.
    detachNotifiers();
    stop();
}

bool dvrServerAccepterThread::init(int port, std::string const& bindHost)
{
    auto socket = std::make_unique<dvrNetworkServer_bsdsockets>();
    if (!bindHost.empty())
        socket->setBindHost(dvr::UString::fromUTF8(bindHost));
    // Cleared so that a failure which sets no errno is not reported with a stale reason; the value
    // is copied right after the bind because logging may change it.
    errno = 0;
    if (!socket->bind(port, SocketType::Stream)) {
        int const error = errno;
        wxLogError(_("[SERVER] Bind failed: %s"), wxString::FromUTF8(std::strerror(error)));
        dvr::sayOnConsole("The recorder protocol server cannot listen on port " + std::to_string(port) +
                          " (setting \"port\"): " + std::strerror(error));
        return false;
    }
    wxLogDebug("[SERVER] Bind successful.");
    {
        std::lock_guard lock(m_lock);
        // Asked of the socket, since binding port 0 lets the system pick the number; the discovery
        // message carries this value.
        m_port = socket->port();
        m_socket = std::move(socket);
    }
    try {
        // The services of the starting thread: a thread that begins late must not find another's.
        dvr::ServerServices* const services = &dvr::serverServices();
        m_thread = std::thread([this, services] { Entry(*services); });
    } catch (std::system_error const&) {
        return false;
    }
    return true;
}

void dvrServerAccepterThread::stop()
{
    {
        std::lock_guard lock(m_lock);
        // Once the socket is gone the thread finds m_socket empty and sleeps on m_wakeUp instead
        // of polling.
        m_socket.reset();
        m_broadcaster = nullptr;
    }
    {
        std::lock_guard lock(m_stopLock);
        // Set under m_stopLock, so the thread cannot test the flag, miss the notification and then
        // sleep until its interval ends.
        m_stop = true;
    }
    m_wakeUp.notify_all();
    // Not joinable when init() never started a thread or an earlier stop() joined it, so the
    // destructor may call stop() again.
    if (m_thread.joinable())
        m_thread.join();
}

int dvrServerAccepterThread::port() const
{
    std::lock_guard lock(m_lock);
    return m_port;
}

void dvrServerAccepterThread::Entry(dvr::ServerServices& services)
{
    SetThreadName("virtual void* dvrServerAccepterThread::Entry()");
    // A pass that hangs (an admission or a connection's end that never returns) stops the reports.
    services.watchdogAdd(this, watchdogTimeoutSeconds, "unknown");
    for (;;) {
        services.watchdogReport(this);
        // An exception costs only the rest of its pass: it is logged and the loop goes on
        // accepting.
        try {
            runPass();
        } catch (std::exception const& failure) {
            wxLogError("[SERVER] Accepter pass failed: %s", wxString::FromUTF8(failure.what()));
        }
        if (!waitForConnectionOrStop())
            break;
    }
    services.watchdogRemove(this);
}

// True asks for another pass, on activity or once passIntervalMs has gone by; false means that
// stop() was called and ends the loop.
bool dvrServerAccepterThread::waitForConnectionOrStop()
{
    auto const end = std::chrono::steady_clock::now() + std::chrono::milliseconds(passIntervalMs);
    for (;;) {
        {
            std::unique_lock lock(m_stopLock);
            if (m_stop)
                return false;
        }
        bool listening = false;
        {
            // Short slices under the lock, so that stop, which drops the socket under it, waits at
            // most one of them.
            std::lock_guard lock(m_lock);
            if (m_socket) {
                listening = true;
                if (waitForActivity())
                    return true;
            }
        }
        if (!listening) {
            std::unique_lock lock(m_stopLock);
            // wait_until() answers the predicate: true once m_stop is set, negated here to end the
            // loop. A timeout gives false, and so another pass.
            return !m_wakeUp.wait_until(lock, end, [this] { return m_stop; });
        }
        if (std::chrono::steady_clock::now() >= end)
            return true;
    }
}

void dvrServerAccepterThread::runPass()
{
    {
        std::lock_guard lock(m_lock);
        if (m_socket) {
            if (m_broadcaster != nullptr)
                m_broadcaster->receive(true);
            // Every connection waiting in the backlog is taken, up to a bound that keeps the
            // pass's other duties going under a flood.
            for (int taken = 0; taken < maxAcceptsPerPass; ++taken) {
                dvrNetwork* const accepted = m_socket->accept();
                if (accepted == nullptr)
                    break;
                dvrSharedObject<dvrNetwork> connection(accepted);
                m_server->acceptClient(connection);
            }
        }
    }
    // m_lock is released by now, so port(), setBroadcasting() and stop() need not wait for it
    // while connections are started or removed.
    m_server->startWaitingConnections();
    dvrSettingSet* const settings = m_server->getSettingSet();
    bool const disconnectAll = settings->getB(dvr::US("disconnectall"));
    // The setting works as a one-time command: it is reset before the removal, so the next pass
    // does not disconnect everyone again.
    if (disconnectAll)
        settings->setB(dvr::US("disconnectall"), 0);
    m_server->removeEndedConnections(disconnectAll);
}

// The caller must hold m_lock and have checked m_socket, which is used here without a test.
bool dvrServerAccepterThread::waitForActivity()
{
    // The admitted connections that have sent nothing yet change only on this thread, so their
    // descriptors stay open for the wait.
    std::vector<int> descriptors{m_socket->getSocketFD()};
    m_server->waitingDescriptors(descriptors);
    std::vector<pollfd> polled;
    polled.reserve(descriptors.size());
    for (int fd : descriptors)
        polled.push_back(pollfd{fd, POLLIN, 0});
    int const result = ::poll(polled.data(), polled.size(), waitSliceMs);
    // poll() gives 0 only when the slice ran out; a failure (-1) counts as activity too and brings
    // the next pass forward.
    return result != 0;
}

wxString dvrServerAccepterThread::recorderName()
{
    if (dvr::GlobalState* const state = dvr::installedService<dvr::GlobalState>()) {
        if (dvrSettingSet* const settings = state->globalSettings())
            return settings->getS(dvr::US("recordername")).getWX();
    }
    return wxString();
}

std::string dvrServerAccepterThread::createBroadcastMessage(std::int32_t serial, wxString const& name,
                                                            std::int32_t port)
{
    return dvr::searchAnswerTemplate(static_cast<std::uint32_t>(serial), name, port);
}

void dvrServerAccepterThread::setBroadcasting(bool on, int listenPort, int answerPort)
{
    std::lock_guard lock(m_lock);
    // Switching on twice keeps the running broadcaster with its ports; other ports take effect
    // only after switching off.
    if ((m_broadcaster != nullptr) == on)
        return;
    if (!on) {
        m_broadcaster = nullptr;
        return;
    }
    // m_port is filled in by init(), so broadcasting has to be switched on after it for the
    // message to name the bound port. The length passed below counts the closing NUL.
    std::string const message = createBroadcastMessage(dvr::protocol::serialNumber(), recorderName(), m_port);
    m_broadcaster = dvrLANBroadcaster::create(answerPort, listenPort, std::string(), message.c_str(),
                                              static_cast<int>(message.size() + 1));
}

bool dvrServerAccepterThread::isBroadcasting() const
{
    std::lock_guard lock(m_lock);
    return m_broadcaster != nullptr;
}

void dvrServerAccepterThread::receiveNotify(dvrNotifier*, dvrNotifyFlag flag, dvrNotifyData* data)
{
    if (flag != DVR_NOTIFY_SETTING_CHANGE)
        return;
    auto const* const changed = dynamic_cast<dvrChangedSetting const*>(data);
    if (changed == nullptr || changed->getName() != dvr::US("recordername"))
        return;
    // The lock keeps stop() and setBroadcasting() from dropping the broadcaster during the update.
    // With broadcasting off there is nothing to do, as setBroadcasting() reads the name afresh.
    std::lock_guard lock(m_lock);
    if (m_broadcaster == nullptr)
        return;
    std::string const message = createBroadcastMessage(dvr::protocol::serialNumber(), recorderName(), m_port);
    m_broadcaster->setMessage(message.c_str(), static_cast<unsigned>(message.size() + 1));
}
