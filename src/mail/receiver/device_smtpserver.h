// dvr::Device_smtpserver ("smtpserver"): the SMTP alarm receiver. Listens on its "port" and serves
// each accepted connection with an SMTPAlarmTask on a scheduler of its own, so that cameras that can
// report an alarm only by mail raise system errors.
#pragma once

#include "devices/device.h"
#include "network/connection_accepter.h"
#include "network/network.h"
#include "runtime/request_handler.h"
#include "runtime/shared_object.h"
#include "runtime/signal.h"
#include "text/ustring.h"

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class dvrCommand;

namespace dvr {

class TaskScheduler;

// Owned by the device container. Capture (listening) is wanted from init to teardown; a change of
// "port" stops and starts it again. Sessions run on the device's own sc_maxSessions workers, never on
// the core's shared ones; at most sc_maxSessions are open at once and sc_maxSessionsPerAddress from
// one address: a connection beyond either, or from an address that "allowedsenders" does not list
// (when it lists any), is closed at once. Threads: start and stop of listening on the capture
// decision's thread, under the accepter mutex; onNewConnection on the accepter's thread.
class Device_smtpserver : public dvrDevice {
public:
    static constexpr std::size_t sc_maxSessions = 8;
    static constexpr std::size_t sc_maxSessionsPerAddress = 4;
    static constexpr int sc_defaultPort = 2525;

    Device_smtpserver();
    ~Device_smtpserver() override;

    UString getType() const override { return US("smtpserver"); }
    bool isServer() const override { return true; }
    int numCameraInputs() const override { return 0; }
    // Integer settings are stored at once; a new "port" restarts listening on it.
    void handleCommand(dvrCommand const& command) override;

    // The bound port while listening, else -1.
    int port() const;
    // The address to listen on instead of every address (tests use the loopback address).
    static void setBindHost(UString const& host);

protected:
    bool doInit() override;
    bool startCapture() override;
    void stopCapture() override;

private:
    class Sessions;

    void onNewConnection(dvrSharedObject<dvrNetwork> connection);
    // Whether the peer's address is allowed by "allowedsenders".
    bool allowedSender(std::string const& host) const;

    MemberSlot<Device_smtpserver, dvrSharedObject<dvrNetwork>> m_acceptSlot{this, &Device_smtpserver::onNewConnection};
    mutable std::mutex m_accepterLock;
    ConnectionAccepter m_accepter; // started and stopped under m_accepterLock
    std::shared_ptr<Sessions> m_sessions;
    TaskScheduler* m_scheduler = nullptr; // the sessions' workers; destroyed with the device
    RequestHandle m_captureRequest;
};

} // namespace dvr
