// The web server's accepter: one connection per poll, at most 50 open tasks, TLS on HTTPS ports.
#include "web/server/http_server_accepter_thread.h"

#include "network/network_bsdsockets.h"
#include "network/tls.h"
#include "objects/core_services.h"
#include "runtime/task_scheduler.h"
#include "runtime/thread_name.h"
#include "web/server/device_http_server.h"
#include "web/server/http_connection_task.h"
#include "web/server/web_server_services.h"

#include <wx/log.h>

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
    if (!m_socket->bind(port, SocketType::Stream)) {
        int const error = m_socket->lastError();
        wxLogError("[HTTP] The web server cannot listen on port %d (setting \"%s\"): %s. Ports below 1024 need "
                   "privileges the daemon does not have; choose another port.",
                   port, settingName, std::strerror(error));
        m_port = -1;
    } else {
        m_port = m_socket->port();
    }
}

dvrHTTPServerAccepterThread::~dvrHTTPServerAccepterThread()
{
    wakeUpAndDelete();
    detachNotifiers();
}

bool dvrHTTPServerAccepterThread::run()
{
    try {
        m_thread = std::thread([this] { Entry(); });
    } catch (std::system_error const&) {
        return false;
    }
    return true;
}

void dvrHTTPServerAccepterThread::wakeUpAndDelete()
{
    m_stop.store(true);
    if (m_thread.joinable())
        m_thread.join();
}

std::size_t dvrHTTPServerAccepterThread::openTaskCount() const
{
    std::lock_guard lock(m_taskLock);
    return m_openTasks.size();
}

void dvrHTTPServerAccepterThread::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag)
{
    if (flag != DVR_NOTIFY_TASK_DONE)
        return;
    std::lock_guard lock(m_taskLock);
    auto const found = std::find_if(m_openTasks.begin(), m_openTasks.end(), [notifier](dvrHTTPConnectionTask* task) {
        return static_cast<dvrNotifier*>(static_cast<dvr::Task*>(task)) == notifier;
    });
    if (found != m_openTasks.end())
        m_openTasks.erase(found);
}

void dvrHTTPServerAccepterThread::Entry()
{
    SetThreadName("dvrHTTPServerAccepterThread");
    dvr::WebServerServices& services = dvr::webServerServices();
    services.watchdogAdd(this, sc_watchdogSeconds, "dvrHTTPServerAccepterThread");
    while (!m_stop.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(sc_pollMs));
        services.watchdogReport(this);
        if (m_stop.load())
            break;
        try {
            acceptOne();
            m_server->reapPages(false);
        } catch (std::exception const& failure) {
            wxLogError("[HTTP] Accepter pass failed: %s", wxString::FromUTF8(failure.what()));
        }
    }
    {
        std::lock_guard lock(m_taskLock);
        for (dvrHTTPConnectionTask* task : m_openTasks)
            task->abort();
    }
    // Each finishing task leaves the list through its task-done notice.
    while (openTaskCount() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    services.watchdogRemove(this);
    m_socket.reset();
}

void dvrHTTPServerAccepterThread::acceptOne()
{
    if (m_port < 0)
        return;
    dvrNetwork* const accepted = m_socket->accept();
    if (accepted == nullptr)
        return;
    dvrSharedObject<dvrNetwork> connection(accepted);
    if (openTaskCount() >= sc_maxOpenTasks) {
        connection->disconnect();
        return;
    }
    if (m_https) {
        Filter_botan::Options options;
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
    auto* const task = new dvrHTTPConnectionTask(m_server, connection);
    dvrSharedObject<dvr::Task> handle(static_cast<dvr::Task*>(task));
    task->addObserver(this, DVR_NOTIFY_TASK_DONE);
    std::lock_guard lock(m_taskLock);
    m_openTasks.push_back(task);
    if (!scheduler->pushTask(handle)) {
        m_openTasks.pop_back();
        task->removeObserver(this, DVR_NOTIFY_TASK_DONE);
    }
}
