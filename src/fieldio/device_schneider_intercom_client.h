// dvr::Device_SchneiderIntercomClient: the device "schneiderintercom", which logs in to an intercom
// over TCP and hands every text message it sends to "Message received" rules.
#pragma once

#include "fieldio/generic_ip_client.h"
#include "rules/message_source.h"
#include "tools/abort_checker.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace dvr {

// On each connection of its generic TCP client base a protocol thread reads the intercom's frames
// (a type byte, one byte not interpreted, then by type: F1 idle, F2 text, F3 login, F4 challenge, F5
// response; each ends in FF), answers idle frames and challenges (MD5 of the 16 challenge bytes and
// the password's 2-byte hash, as 32 upper-case hexadecimal characters), and emits each text on the
// device's message source and in "lastmessage". After 20 s without a received byte it sends an idle
// frame. Any broken frame asks for a reconnect. The intercom's protocol has no way to prove who
// answers at the host and port, so the texts are trusted as they come.
//
// Owned by the device container. Threads: the main loop constructs, destroys and stops capture;
// the connector's worker calls onConnectionOpened (under the connector's mutex); the protocol thread
// alone reads and writes the connection and delivers the texts. m_threadLock guards the thread.
class Device_SchneiderIntercomClient : public Device_genericIPClient {
public:
    static constexpr char typeKey[] = "schneiderintercom";
    // s without a received byte after which the client sends an idle frame.
    static constexpr int sc_idleSeconds = 20;

    // Adds "password" after "port" and "lastmessage" after "connectionstate"; "port" becomes 18000.
    Device_SchneiderIntercomClient();
    // Stops capture, which ends the protocol thread, before the message source goes.
    ~Device_SchneiderIntercomClient() override;

    UString getType() const override { return US(typeKey); }
    MessageSource const& messageSource() const { return m_messages; }

protected:
    // Ends the protocol thread, then the base's stop.
    void stopCapture() override;
    // Replaces the protocol thread with one for the new connection.
    void onConnectionOpened() override;

private:
    class Thread;

    void endThread();

    std::recursive_mutex m_threadLock;
    std::unique_ptr<Thread> m_thread; // guarded by m_threadLock
    MessageSource m_messages{*this};
};

} // namespace dvr
