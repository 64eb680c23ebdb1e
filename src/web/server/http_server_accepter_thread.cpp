// The web server's accepter: connections held without a task until they send, the bounds before a
// request head, at most 50 open tasks, TLS on HTTPS ports.
#include "web/server/http_server_accepter_thread.h"

#include "network/network_bsdsockets.h"
#include "network/tls.h"
#include "objects/core_services.h"
#include "runtime/task_scheduler.h"
#include "runtime/thread_name.h"
#include "tools/console_notice.h"
#include "tools/steady_clock.h"
#include "web/server/device_http_server.h"
#include "web/server/http_connection_task.h"
#include "web/server/web_server_services.h"
#include "web/web_network.h"

#include <wx/log.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>

dvrHTTPServerAccepterThread::dvrHTTPServerAccepterThread(dvrDevice_httpServer* server, int port, bool https,
                                                         dvr::UString const& bindHost, char const* settingName,
                                                         std::string const& credentialsFile)
    : m_server(server), m_socket(std::make_unique<dvrNetworkServer_bsdsockets>()), m_https(https),
      m_credentialsFile(credentialsFile)
{
    if (!bindHost.empty())
        m_socket->setBindHost(bindHost);
    // Binding happens here, before any thread exists. After a failure the object stays usable with
    // port -1: its thread then accepts nothing but still makes its passes and reaps pages.
    if (!m_socket->bind(port, SocketType::Stream)) {
        int const error = m_socket->lastError();
        wxString const problem = wxString::Format(
            "The web server cannot listen on port %d (setting \"%s\"): %s. Ports below 1024 need privileges the "
            "daemon does not have; choose another port.",
            port, settingName, std::strerror(error));
        wxLogError("[HTTP] %s", problem);
        dvr::sayOnConsole(problem.utf8_string());
        m_port = -1;
    } else {
        // The port is asked back from the socket because binding port 0 lets the system choose
        // one.
        m_port = m_socket->port();
    }
}

dvrHTTPServerAccepterThread::~dvrHTTPServerAccepterThread()
{
    // The thread must end before the notifiers are detached: on its way out it waits for the
    // task-done notices that empty m_openTasks, and without them that wait would not finish.
    wakeUpAndDelete();
    detachNotifiers();
}

bool dvrHTTPServerAccepterThread::run()
{
    try {
        // The services of the starting thread: a thread that begins late must not find another's.
        dvr::WebServerServices* const services = &dvr::webServerServices();
        m_thread = std::thread([this, services] { Entry(*services); });
    } catch (std::system_error const&) {
        return false;
    }
    return true;
}

void dvrHTTPServerAccepterThread::wakeUpAndDelete()
{
    // Nothing interrupts the poll, so the thread may notice the flag only when its current wait
    // ends, and join then also lasts until the open tasks have finished. A second call finds
    // nothing to join. It must not be called on the accepter's own thread, which would wait for
    // itself.
    m_stop.store(true);
    if (m_thread.joinable())
        m_thread.join();
}

namespace {

// A task that has been reading its first head for sc_slowHeadMs without getting it whole: one of an
// encrypted connection (a plain one starts with its head whole), in a slow handshake or sending
// slowly. One still waiting for a worker, or reading only since a moment, has not had its chance.
bool readsItsFirstHead(dvrHTTPConnectionTask& task, std::int64_t nowMs)
{
    // No value means that no worker has begun reading for this task yet, so it is not counted as
    // slow.
    std::optional<std::int64_t> const since = task.readingSinceMs();
    return since && nowMs - *since >= dvrHTTPServerAccepterThread::sc_slowHeadMs && !task.headSeen() &&
           !task.checkForAbort();
}

// Whether task a has been reading its first head longer than b.
bool readsLonger(dvrHTTPConnectionTask const& a, dvrHTTPConnectionTask const& b)
{
    // The smaller start time is the longer read: a start at 100 beats one at 250. The fallback of
    // 0 would rank a task without a start as the longest, so callers pass only tasks that
    // readsItsFirstHead accepted.
    return a.readingSinceMs().value_or(0) < b.readingSinceMs().value_or(0);
}

} // namespace

std::size_t dvrHTTPServerAccepterThread::openTaskCount() const
{
    std::lock_guard lock(m_taskLock);
    // m_held itself is used by the accepter's thread without a lock, so its size is taken from the
    // atomic copy, which the passes refresh after changing it.
    return m_openTasks.size() + m_heldCount.load();
}

std::size_t dvrHTTPServerAccepterThread::liveTaskCount() const
{
    std::lock_guard lock(m_taskLock);
    // An aborted task stays in the list until its done notice arrives, but it no longer counts
    // against the bound on running tasks.
    return static_cast<std::size_t>(std::count_if(m_openTasks.begin(), m_openTasks.end(),
                                                  [](OpenTask const& open) { return !open.task->checkForAbort(); }));
}

void dvrHTTPServerAccepterThread::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag)
{
    if (flag != DVR_NOTIFY_TASK_DONE)
        return;
    std::lock_guard lock(m_taskLock);
    // The notifier is a base part of the task and may have another address than the task itself,
    // so each entry is converted to that base before the comparison. The list holds bare pointers,
    // so a finished task has to leave it here.
    auto const found = std::find_if(m_openTasks.begin(), m_openTasks.end(), [notifier](OpenTask const& open) {
        return static_cast<dvrNotifier*>(static_cast<dvr::Task*>(open.task)) == notifier;
    });
    if (found != m_openTasks.end())
        m_openTasks.erase(found);
}

void dvrHTTPServerAccepterThread::Entry(dvr::WebServerServices& services)
{
    SetThreadName("dvrHTTPServerAccepterThread");
    services.watchdogAdd(this, sc_watchdogSeconds, "dvrHTTPServerAccepterThread");
    while (!m_stop.load()) {
        waitForActivity();
        services.watchdogReport(this);
        if (m_stop.load())
            break;
        // The try sits inside the loop, so an exception costs one pass and the thread goes on
        // serving.
        try {
            acceptWaiting();
            startReady();
            m_server->reapPages(false);
        } catch (std::exception const& failure) {
            wxLogError("[HTTP] Accepter pass failed: %s", wxString::FromUTF8(failure.what()));
        }
    }
    m_held.closeAll();
    // openTaskCount() adds this number, so it has to be 0 before the wait below, which would
    // otherwise never see an empty count.
    m_heldCount.store(0);
    {
        // The lock has its own block because receiveNotify needs it to remove the finishing tasks;
        // holding it through the wait would block them.
        std::lock_guard lock(m_taskLock);
        for (OpenTask const& open : m_openTasks)
            open.task->abort();
    }
    // Each finishing task leaves the list through its task-done notice.
    while (openTaskCount() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    services.watchdogRemove(this);
    m_socket.reset();
}

void dvrHTTPServerAccepterThread::waitForActivity()
{
    std::vector<int> descriptors;
    if (m_port >= 0)
        descriptors.push_back(m_socket->getSocketFD());
    m_held.descriptors(descriptors);
    std::vector<pollfd> polled;
    polled.reserve(descriptors.size());
    for (int fd : descriptors)
        polled.push_back(pollfd{fd, POLLIN, 0});
    // With no listening socket and nothing held there is nothing to poll; the sleep keeps the loop
    // from spinning.
    if (polled.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(sc_pollMs));
        return;
    }
    // A failed poll (a signal) only makes the pass come early.
    static_cast<void>(::poll(polled.data(), polled.size(), sc_pollMs));
}

void dvrHTTPServerAccepterThread::acceptWaiting()
{
    if (m_port < 0)
        return;
    std::int64_t const now = dvrSteadyClock::nowMs();
    m_held.closeAcceptedBefore(now - dvr::WebNetwork::sc_headDeadlineMs);
    // The bound per pass makes sure that a stream of newcomers cannot keep the thread from
    // starting ready requests and reporting to the watchdog. The pass may also begin with nobody
    // waiting, so accept() has to return null then instead of blocking.
    for (int taken = 0; taken < sc_maxAcceptsPerPass; ++taken) {
        dvrNetwork* const accepted = m_socket->accept();
        if (accepted == nullptr)
            break;
        dvrSharedObject<dvrNetwork> connection(accepted);
        std::string host =
            connection->isSocketGood() ? connection->getRemoteAddress().getHost().getUTF8() : std::string("unknown");
        // Room is made before the connection is added, first within its own address, so that a
        // crowded address gives up one of its own places before others are touched. host is moved
        // away only after both calls.
        makeRoomBeforeHead(&host, sc_maxBeforeHeadPerAddress);
        makeRoomBeforeHead(nullptr, sc_maxBeforeHead);
        m_held.add(std::move(connection), std::move(host), now);
    }
    m_heldCount.store(m_held.size());
}

bool dvrHTTPServerAccepterThread::makeRoomBeforeHead(std::string const* host, std::size_t bound)
{
    std::int64_t const now = dvrSteadyClock::nowMs();
    std::size_t count = host != nullptr ? m_held.countFrom(*host) : m_held.size();
    // slowest points into m_openTasks, so the lock is held until it has been used; a task
    // finishing meanwhile would otherwise remove the entry.
    std::lock_guard lock(m_taskLock);
    OpenTask const* const slowest = slowestHeadReader(host, now, count);
    // count now covers the held connections and the tasks slow with their first head. With a bound
    // of 3, two held and one slow task make 3, so one has to go; with one held nothing is closed.
    // Each call frees at most one place.
    if (count < bound)
        return false;
    if (m_held.closeLeastLikely(host, now, false))
        return true;
    if (slowest != nullptr) {
        slowest->task->abort();
        return true;
    }
    return m_held.closeLeastLikely(host, now, true);
}

// The caller must hold m_taskLock and keep it while using the result. count is added to, not set,
// so the caller's number of held connections carries through; a null host takes in every address.
dvrHTTPServerAccepterThread::OpenTask const*
dvrHTTPServerAccepterThread::slowestHeadReader(std::string const* host, std::int64_t nowMs, std::size_t& count) const
{
    OpenTask const* slowest = nullptr;
    for (OpenTask const& open : m_openTasks) {
        if (!readsItsFirstHead(*open.task, nowMs) || (host != nullptr && open.host != *host))
            continue;
        ++count;
        if (slowest == nullptr || readsLonger(*open.task, *slowest->task))
            slowest = &open;
    }
    return slowest;
}

void dvrHTTPServerAccepterThread::startReady()
{
    // A plain request is held until its head has arrived whole (or is too long to be one, which its
    // task then refuses); an encrypted one from its first bytes, which the handshake reads.
    std::int64_t const now = dvrSteadyClock::nowMs();
    // The one byte extra lets a head of exactly 8000 bytes pass as whole, while 8001 bytes without
    // an end are handed over as too long. The second ending serves clients that end lines with a
    // bare newline.
    std::vector<dvrWaitingConnections::Waiting> ready =
        m_https ? m_held.takeReady()
                : m_held.takeReady({"\r\n\r\n", "\n\n"}, dvrHTTPConnectionTask::sc_maxHeadBytes + 1);
    m_heldCount.store(m_held.size());
    for (dvrWaitingConnections::Waiting& waiting : ready) {
        // This may abort a task of the same address, which liveTaskCount() then leaves out, so the
        // check below can already find room.
        makeRoomForHeadTask(waiting.host);
        if (liveTaskCount() >= sc_maxOpenTasks) {
            // Every task busy: one still reading its first head gives way, else the newcomer is closed.
            OpenTask const* slowest = nullptr;
            {
                // The lock ends with this block because startTask takes it itself. After that
                // slowest may only be compared with null, since its entry can vanish at any
                // moment.
                std::lock_guard lock(m_taskLock);
                std::size_t readers = 0;
                slowest = slowestHeadReader(nullptr, now, readers);
                if (slowest != nullptr)
                    slowest->task->abort();
            }
            if (slowest == nullptr) {
                waiting.network->disconnect();
                continue;
            }
        }
        startTask(std::move(waiting.network), std::move(waiting.host), waiting.acceptedMs);
    }
}

void dvrHTTPServerAccepterThread::makeRoomForHeadTask(std::string const& host)
{
    std::lock_guard lock(m_taskLock);
    OpenTask const* first = nullptr;
    std::size_t count = 0;
    for (OpenTask const& open : m_openTasks) {
        // Tasks still waiting for a worker count here too, unlike in slowestHeadReader, so one
        // address cannot fill the queue with tasks that have not read a head.
        if (open.host != host || open.task->headSeen() || open.task->checkForAbort())
            continue;
        ++count;
        if (first == nullptr || open.startedMs < first->startedMs)
            first = &open;
    }
    if (count >= sc_maxHeadTasksPerAddress && first != nullptr)
        first->task->abort();
}

void dvrHTTPServerAccepterThread::startTask(dvrSharedObject<dvrNetwork> connection, std::string host,
                                            std::int64_t acceptedMs)
{
    if (m_https) {
        Filter_botan::Options options;
        // The filter goes on before the task exists, so that the task's first read already passes
        // through the handshake.
        options.credentialsFile = m_credentialsFile;
        // The filter attaches itself to the connection, which owns it from now on.
        static_cast<void>(new Filter_botan(Filter_botan::Mode::Server, connection.operator->(), options));
        connection->setEncrypted();
    }
    dvr::TaskScheduler* const scheduler = dvr::coreServices().taskScheduler();
    if (scheduler == nullptr) {
        connection->disconnect();
        return;
    }
    auto* const task = new dvrHTTPConnectionTask(m_server, connection, acceptedMs);
    dvrSharedObject<dvr::Task> handle(static_cast<dvr::Task*>(task));
    // Observing starts before the push, since a worker may finish the task at once and its notice
    // would be missed.
    task->addObserver(this, DVR_NOTIFY_TASK_DONE);
    // The lock spans the listing and the push: a task that finishes immediately waits in
    // receiveNotify until its entry is settled, and after a refused push pop_back() still removes
    // this very entry.
    std::lock_guard lock(m_taskLock);
    m_openTasks.push_back(OpenTask{task, std::move(host), dvrSteadyClock::nowMs()});
    if (!scheduler->pushTask(handle)) {
        m_openTasks.pop_back();
        task->removeObserver(this, DVR_NOTIFY_TASK_DONE);
    }
}
