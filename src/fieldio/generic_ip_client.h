// dvr::Device_genericIPClient: the base of peripheral devices that speak their own protocol over one
// outgoing TCP connection to a configured host and port.
#pragma once

#include "devices/device.h"
#include "network/network.h"
#include "runtime/request_handler.h"
#include "runtime/shared_object.h"
#include "tools/abort_checker.h"

#include <atomic>
#include <mutex>

class dvrCommand;

namespace dvr {

class Device_genericIPClient_connector;

// Owns the connection settings ("enable", "host", "port", "connectionstate", "reconnect",
// "erroronconnectionfailure", "connectionfailuretimeout"), a connector task that tries to connect
// every sc_attemptInterval ms while the device captures and has no connection, and the connection
// itself. It knows nothing of the protocol: a subclass hears of a new connection in
// onConnectionOpened, reads and writes through getConnection and asks for queueReconnect when its
// protocol fails; the device never notices a lost connection on its own.
//
// Broken while it has no connection. Capture is requested while "enable" is on. Owned by the device
// container; the connector may outlive it (the scheduler holds it), and forgets the device when the
// device announces its destruction.
//
// Threads: the main loop constructs, destroys, handles commands and starts and stops capture; a
// scheduler worker runs the connector (and onConnectionOpened, under the connector's mutex); protocol
// threads call getConnection, checkForAbort and queueReconnect. The connection handle is copied and
// replaced only under its own lock, which is taken inside the connector's mutex, never around it.
class Device_genericIPClient : public dvrDevice, public dvrAbortChecker {
public:
    // ms between two connection attempts.
    static constexpr int sc_attemptInterval = 5000;

    // The settings with their initial values (set silently), the connector, a broken request and,
    // last, a capture request.
    Device_genericIPClient();
    // Makes the connector forget the device, stops capture, then lets go of the requests, the
    // connector and the connection.
    ~Device_genericIPClient() override;

    // Stores the setting, then: "reconnect" (any value) stops capture and lets it start again;
    // "enable" takes or drops the capture request ("Disabled" when off).
    void handleCommand(dvrCommand const& command) override;

    // Queues "set device <name> reconnect int 1" for the main loop and returns at once. Any thread.
    void queueReconnect();

    // The open connection; empty when not connected. The connection stays open while the copy lives.
    dvrSharedObject<dvrNetwork> getConnection() const;

    // True from construction until the first connection and again from each stop of capture, so I/O
    // that passes the device as its abort checker ends when capture stops.
    bool checkForAbort() override;

    // Called by the connector with a new connection: ends the attempts, stores it, ends the broken
    // state and calls onConnectionOpened.
    void attachConnection(dvrSharedObject<dvrNetwork> const& connection);

protected:
    // Starts the attempts (every sc_attemptInterval ms, the first at once) on the core's scheduler.
    bool startCapture() override;
    // Ends the attempts, waits for a running one, becomes broken and drops the connection.
    void stopCapture() override;

    // After each successful connection, on the connector's worker under its mutex. Does nothing here.
    virtual void onConnectionOpened() {}

private:
    // Replaces a handle of the two below under m_handlesLock and ends the old request outside it.
    void replaceHandle(RequestHandle& held, RequestHandle replacement);

    RequestHandle m_captureRequest; // main loop only
    mutable std::mutex m_connectionLock;
    dvrSharedObject<dvrNetwork> m_connection; // guarded by m_connectionLock
    std::atomic<bool> m_abort = true;
    dvrSharedObject<Device_genericIPClient_connector> m_connector;
    std::mutex m_handlesLock;
    RequestHandle m_repetition;    // guarded by m_handlesLock
    RequestHandle m_brokenRequest; // guarded by m_handlesLock
};

} // namespace dvr
