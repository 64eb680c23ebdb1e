// dvr::SerialPort_rfc2217: a serial line behind a serial server on the network, reached over one
// plain TCP connection.
#pragma once

#include "serial/serial_port.h"

#include <atomic>
#include <memory>
#include <mutex>

class dvrNetwork;

namespace dvr {

// Made by SerialPort::create for a port text "host:tcpport" (TCP port 23 when the text after the first
// colon is not wholly a number; so no IPv6 address can be written) and kept in the port table until
// the process ends. The bytes pass unchanged both ways: no Telnet or option negotiation, and speed
// and parity are the server's business.
//
// The connect never runs on the main loop: open hands it to the core's task scheduler and returns at
// once (without a scheduler, in programs and tests without a core, it connects on the calling thread
// and fails open when it cannot). It waits at most serial_timing::sc_connectWaitMs. Bytes the server
// sends at once after the connect are a greeting: they are read for serial_timing::sc_greetingWaitMs
// (at most 1024) and written to the standard output stream, never delivered. While no connection is
// up, sends answer -1 and receives 0; once it failed or closed, both answer -1 until a later create
// of the same text starts a new attempt (reconnectWhenDown).
//
// Threads: any; the connection handle is copied under m_lock for each transfer.
class SerialPort_rfc2217 final : public SystemSerialPort {
public:
    explicit SerialPort_rfc2217(UString const& spec);
    ~SerialPort_rfc2217() override;

    UString const& host() const { return m_host; }
    int port() const { return m_port; }

    // Starts connecting; see the class comment. The arguments are not used.
    bool open(PortSpeed speed, Parity parity) override;
    // Closes the connection; true when one was open.
    bool close() override;

    // Starts a new connect when none is up or under way.
    void reconnectWhenDown();

    // Connects now on the calling thread, bounded in time and ended early by the port's destruction.
    // True when the connection is up.
    bool connectNow();

protected:
    // What has arrived, at most size bytes, without waiting: 0 when nothing, -1 when closed or down.
    int doRecvData(unsigned char* buffer, unsigned size) override;
    // Every byte, waiting at most serial_timing::sc_writeWaitMs for room: the length, or -1.
    int doSendData(unsigned char const* data, unsigned length) override;

private:
    enum class State { Idle, Connecting, Up, Down };

    std::shared_ptr<dvrNetwork> connection() const;
    // Hands one attempt to the scheduler; false when there is none or it refused.
    bool pushConnect();

    UString const m_host;
    int const m_port;
    mutable std::mutex m_lock;
    std::shared_ptr<dvrNetwork> m_connection; // guarded by m_lock
    State m_state = State::Idle;              // guarded by m_lock
    std::atomic<bool> m_ending{false};
};

} // namespace dvr
