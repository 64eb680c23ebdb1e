// dvrHTTPServerAccepterThread: the listening thread of one web server port.
#pragma once

#include "network/waiting_connections.h"
#include "runtime/observer.h"
#include "text/ustring.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class dvrDevice_httpServer;
namespace dvr {
class WebServerServices;
}
class dvrHTTPConnectionTask;
class dvrNetworkServer_bsdsockets;

// Owned by its server device from the capture start to the capture stop. The constructor binds the
// port; run starts the thread, which waits (at most sc_pollMs at a time) for connections in the
// backlog and for bytes from the accepted ones that have sent nothing yet. It takes every connection
// waiting in the backlog (at most sc_maxAcceptsPerPass a pass) and holds it, with no task, until the
// client sends something; then it layers TLS over it on an HTTPS port and hands it to a new connection
// task on the core's task scheduler. The same pass reaps the server's ended page sessions.
//
// A plain connection is held until its request head has arrived whole, an encrypted one until its
// first bytes (the handshake's) have. Bounds before a request head: the connections that have not sent
// a whole head yet (held, or reading their first head in a task) are at most sc_maxBeforeHead, and
// half of that from one address. A newcomer beyond either bound closes one of them: of its own
// address for the address's bound, of all for the total: first a held one not yet ready for its task
// (see dvrWaitingConnections::closeLeastLikely), then the task reading its first head longest (once
// it has read for sc_slowHeadMs), then a held one whose head waits whole. So connections that never
// send, or send their heads slowly, churn among themselves and a client that sends its request at
// once is served. A held connection is closed at the head deadline counted from its accept. At most
// sc_maxOpenTasks tasks run; when that many are busy, a connection ready for its task ends a task
// still reading its first head, and is closed without a byte when there is none. One address holds
// at most sc_maxHeadTasksPerAddress tasks without a whole first head (see makeRoomForHeadTask), so
// a crowd of handshakes that never end cannot take every task.
//
// Threads: construction, run, stop and destruction on the device's thread; the loop on its own; the
// task-done notices on the scheduler's workers. The task lock guards the open tasks.
class dvrHTTPServerAccepterThread : public dvrObserver {
public:
    static constexpr std::size_t sc_maxOpenTasks = 50;
    // The tasks of one address that have not read a whole first head yet (an encrypted connection's
    // handshake and its head): a newcomer of that address beyond it ends the one of them that started
    // first, so that no address holds more of the tasks, and of the scheduler's workers, than this.
    static constexpr std::size_t sc_maxHeadTasksPerAddress = 8;
    static constexpr std::size_t sc_maxBeforeHead = 64;
    static constexpr std::size_t sc_maxBeforeHeadPerAddress = sc_maxBeforeHead / 2;
    // Half the share of one address: the closings a pass's newcomers cause cannot reach a connection
    // taken earlier in the same pass before its bytes have been looked at.
    static constexpr int sc_maxAcceptsPerPass = static_cast<int>(sc_maxBeforeHeadPerAddress / 2);
    static constexpr int sc_pollMs = 10;
    // A task reading its first head this long (ms) without having it whole counts as slow.
    static constexpr std::int64_t sc_slowHeadMs = 1000;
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
    // The open tasks and the accepted connections held until they send.
    std::size_t openTaskCount() const;

    using dvrObserver::receiveNotify;
    // Kind 12 (a task finished): the task leaves the open tasks.
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag) override;

private:
    struct OpenTask {
        dvrHTTPConnectionTask* task; // not owned
        std::string host;            // the peer's address
        std::int64_t startedMs = 0;  // dvrSteadyClock ms when the task was made
    };

    void Entry(dvr::WebServerServices& services);
    // Takes the connections waiting in the backlog into the held ones, within the bounds.
    void acceptWaiting();
    // The held connections that have sent something get their tasks.
    void startReady();
    void startTask(dvrSharedObject<dvrNetwork> connection, std::string host, std::int64_t acceptedMs);
    // When bound or more connections from host (any address when null) have not sent a whole head,
    // closes one of them (see the class comment); true when one was closed.
    bool makeRoomBeforeHead(std::string const* host, std::size_t bound);
    // Of the tasks of host (all when null) that read their first head slowly (see the .cpp), the one
    // reading longest, null when none; count grows by how many there are. m_taskLock held.
    OpenTask const* slowestHeadReader(std::string const* host, std::int64_t nowMs, std::size_t& count) const;
    // The tasks not asked to end.
    std::size_t liveTaskCount() const;
    // When host holds sc_maxHeadTasksPerAddress or more tasks without a whole first head (not asked
    // to end), ends the one of them made first.
    void makeRoomForHeadTask(std::string const& host);
    // Waits up to sc_pollMs for a connection in the backlog or bytes from a held one.
    void waitForActivity();

    dvrDevice_httpServer* const m_server;
    std::unique_ptr<dvrNetworkServer_bsdsockets> m_socket; // the thread's while it runs
    bool const m_https;
    std::string const m_credentialsFile;
    int m_port = -1;
    mutable std::mutex m_taskLock;
    std::vector<OpenTask> m_openTasks; // guarded by m_taskLock
    dvrWaitingConnections m_held;      // the thread's own
    std::atomic<std::size_t> m_heldCount{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
