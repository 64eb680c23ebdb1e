// The accept thread of dvr::ConnectionAccepter.
#include "network/connection_accepter.h"

#include "network/network_bsdsockets.h"
#include "runtime/thread_name.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/string.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace dvr {

namespace {

constexpr auto cyclePause = std::chrono::milliseconds(500);

} // namespace

// One listening socket and the thread that polls it. Made and destroyed by the accepter's owner
// thread; the socket is used only by the accept thread while it runs, and is closed after it ended.
class AccepterThread {
public:
    explicit AccepterThread(Signal<dvrSharedObject<dvrNetwork>>& signal) : m_signal(signal) {}
    // Stops and joins the thread, then closes the port.
    ~AccepterThread()
    {
        {
            std::lock_guard lock(m_stopLock);
            m_stopRequested = true;
        }
        m_wakeUp.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    AccepterThread(AccepterThread const&) = delete;
    AccepterThread& operator=(AccepterThread const&) = delete;

    // Binds the port and starts the thread; false (with the reason logged) when either fails.
    bool init(int port, UString const& bindHost)
    {
        m_requestedPort = port;
        if (!bindHost.empty())
            m_server->setBindHost(bindHost);
        if (!m_server->bind(port, SocketType::Stream)) {
            int const error = m_server->lastError();
            wxLogError(_("[SERVER] Bind failed: %s"), wxString::FromUTF8(std::strerror(error)));
            return false;
        }
        wxLogDebug("[SERVER] Bind successful.");
        try {
            m_thread = std::thread([this] { Entry(); });
        } catch (std::system_error const& failure) {
            wxLogError("[SERVER] Cannot start the accept thread: %s", wxString::FromUTF8(failure.what()));
            return false;
        }
        return true;
    }

    int requestedPort() const { return m_requestedPort; }
    int boundPort() const { return m_server->port(); }

private:
    void Entry()
    {
        SetThreadName("virtual void* dvr::AccepterThread::Entry()");
        for (;;) {
            if (dvrNetwork* const accepted = m_server->accept())
                hand(accepted);
            std::unique_lock lock(m_stopLock);
            if (m_wakeUp.wait_for(lock, cyclePause, [this] { return m_stopRequested; }))
                return;
        }
    }

    // Slots run here; a throwing slot must not end the thread.
    void hand(dvrNetwork* accepted)
    {
        try {
            dvrSharedObject<dvrNetwork> const connection(accepted);
            m_signal.signal(connection);
        } catch (std::exception const& failure) {
            wxLogError("[SERVER] A connection's receiver failed: %s", wxString::FromUTF8(failure.what()));
        } catch (...) {
            wxLogError("[SERVER] A connection's receiver failed.");
        }
    }

    Signal<dvrSharedObject<dvrNetwork>>& m_signal;
    std::unique_ptr<dvrNetworkServer_bsdsockets> m_server = std::make_unique<dvrNetworkServer_bsdsockets>();
    int m_requestedPort = -1;
    std::mutex m_stopLock;
    std::condition_variable m_wakeUp;
    bool m_stopRequested = false; // guarded by m_stopLock
    std::thread m_thread;
};

ConnectionAccepter::ConnectionAccepter() = default;

ConnectionAccepter::~ConnectionAccepter()
{
    m_thread.reset();
    signal.disconnectAll(WaitMode::Wait);
}

bool ConnectionAccepter::start(int port)
{
    if (m_thread && m_thread->requestedPort() == port)
        return true;
    m_thread.reset();
    return doStart(port);
}

bool ConnectionAccepter::doStart(int port)
{
    auto thread = std::make_unique<AccepterThread>(signal);
    if (!thread->init(port, m_bindHost))
        return false;
    m_thread = std::move(thread);
    return true;
}

bool ConnectionAccepter::started() const
{
    return m_thread != nullptr;
}

void ConnectionAccepter::stop()
{
    m_thread.reset();
}

void ConnectionAccepter::doStop()
{
    m_thread.reset();
}

int ConnectionAccepter::port() const
{
    return m_thread ? m_thread->boundPort() : -1;
}

void ConnectionAccepter::setBindHost(UString const& host)
{
    m_bindHost = host;
}

} // namespace dvr
