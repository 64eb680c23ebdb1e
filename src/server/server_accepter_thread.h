// dvrServerAccepterThread: the listening thread of the recorder protocol server, which also answers
// the LAN discovery queries of clients looking for recorders.
#pragma once

#include "runtime/observer.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class dvrDevice_server;
namespace dvr {
class ServerServices;
}
class dvrLANBroadcaster;
class dvrNetwork;
class dvrNetworkServer_bsdsockets;
class wxString;

// Owned by its server device from a successful start to the next stop. Every pass (one per 500 ms,
// or at once when a connection waits in the backlog or a silent one sends, cut short by stop) it answers at most one
// discovery query, accepts the connections waiting in the listen backlog (at most maxAcceptsPerPass) and hands each to
// the device's admission (with its lock held), consumes the "disconnectall" button, and lets the device remove the
// connections that ended.
//
// Threads: init, stop, setBroadcasting and the destructor on the device's threads; the loop on its
// own. The lock guards the listening socket, the broadcaster and the port; it comes before the
// device's connection lock.
class dvrServerAccepterThread : public dvrObserver {
public:
    // The loop reports to the watchdog every pass; silent this long (s), it counts as hung.
    static constexpr int watchdogTimeoutSeconds = 20;
    // The most connections one pass accepts: many clients connecting at once are all admitted within
    // a pass or two instead of one every 500 ms.
    static constexpr int maxAcceptsPerPass = 256;
    // The longest time between passes, and the slice of the wait for a connection (ms).
    static constexpr int passIntervalMs = 500;
    static constexpr int waitSliceMs = 20;

    explicit dvrServerAccepterThread(dvrDevice_server* server);
    // Stops the thread when it runs.
    ~dvrServerAccepterThread() override;
    dvrServerAccepterThread(dvrServerAccepterThread const&) = delete;
    dvrServerAccepterThread& operator=(dvrServerAccepterThread const&) = delete;

    // Binds the port (0: one the system picks) on bindHost (empty: every address) and starts the
    // thread; false, with "[SERVER] Bind failed: %s" logged, when the port cannot be bound.
    bool init(int port, std::string const& bindHost);
    // Drops the socket and the broadcaster, wakes the loop and waits for it to end.
    void stop();

    // The bound port; -1 before init.
    int port() const;

    // Switches the discovery answers on or off. On reads the recorder's name and serial and answers
    // queries arriving on listenPort to the querying host at answerPort; when the UDP sockets cannot
    // be set up, discovery stays off until the next switch-on.
    void setBroadcasting(bool on, int listenPort = 9191, int answerPort = 9192);
    bool isBroadcasting() const;

    // A change of the global "recordername" rebuilds the answer while discovery is on.
    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

    // The discovery answer template for the serial number, name and port.
    static std::string createBroadcastMessage(std::int32_t serial, wxString const& name, std::int32_t port);

private:
    void Entry(dvr::ServerServices& services);
    void runPass();
    // Waits until a connection waits to be accepted or passIntervalMs have passed (true), or stop
    // was asked (false).
    bool waitForConnectionOrStop();
    // Waits one slice for a connection in the backlog or bytes from an admitted one that has sent
    // nothing yet; true when one came (or the wait failed). m_lock held, the socket open.
    bool waitForActivity();
    static wxString recorderName();

    dvrDevice_server* const m_server;
    mutable std::mutex m_lock;
    std::unique_ptr<dvrNetworkServer_bsdsockets> m_socket; // guarded by m_lock
    dvrLANBroadcaster* m_broadcaster = nullptr;            // guarded by m_lock; not owned
    int m_port = -1;                                       // guarded by m_lock
    std::mutex m_stopLock;
    std::condition_variable m_wakeUp;
    bool m_stop = false; // guarded by m_stopLock
    std::thread m_thread;
};
