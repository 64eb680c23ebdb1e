// dvrHTTPServerAccepterThread: the listening thread of one web server port.
#pragma once

#include "runtime/observer.h"
#include "text/ustring.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class dvrDevice_httpServer;
class dvrHTTPConnectionTask;
class dvrNetworkServer_bsdsockets;

// Owned by its server device from the capture start to the capture stop. The constructor binds the
// port; run starts the thread, which every 10 ms takes at most one waiting connection, layers TLS
// over it on an HTTPS port and hands it to a new connection task on the core's task scheduler. While
// sc_maxOpenTasks tasks are open a new connection is closed at once, before any byte is sent. The
// same pass reaps the server's ended page sessions.
//
// Threads: construction, run, stop and destruction on the device's thread; the loop on its own; the
// task-done notices on the scheduler's workers. The task lock guards the open tasks.
class dvrHTTPServerAccepterThread : public dvrObserver {
public:
    static constexpr std::size_t sc_maxOpenTasks = 50;
    static constexpr int sc_pollMs = 10;
    static constexpr int sc_watchdogSeconds = 20;

    // Binds port (0: one the system picks) on bindHost (empty: every address). A port that cannot be
    // bound is logged with the setting that names it (settingName); the accepter then accepts nothing
    // and port() is -1. credentialsFile: the TLS key and certificate (empty: the recorder's own).
    dvrHTTPServerAccepterThread(dvrDevice_httpServer* server, int port, bool https, dvr::UString const& bindHost,
                                char const* settingName, std::string const& credentialsFile);
    // Stops the thread when it runs.
    ~dvrHTTPServerAccepterThread() override;
    dvrHTTPServerAccepterThread(dvrHTTPServerAccepterThread const&) = delete;
    dvrHTTPServerAccepterThread& operator=(dvrHTTPServerAccepterThread const&) = delete;

    // Starts the thread; false when it cannot be made.
    bool run();
    // Asks the thread to stop and waits for it: it aborts its open tasks and waits until they ended.
    void wakeUpAndDelete();

    // The bound port; -1 when not bound.
    int port() const { return m_port; }
    bool https() const { return m_https; }
    std::size_t openTaskCount() const;

    using dvrObserver::receiveNotify;
    // Kind 12 (a task finished): the task leaves the open tasks.
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag) override;

private:
    void Entry();
    void acceptOne();

    dvrDevice_httpServer* const m_server;
    std::unique_ptr<dvrNetworkServer_bsdsockets> m_socket; // the thread's while it runs
    bool const m_https;
    std::string const m_credentialsFile;
    int m_port = -1;
    mutable std::mutex m_taskLock;
    std::vector<dvrHTTPConnectionTask*> m_openTasks; // guarded by m_taskLock; not owned
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
