// dvr::ConnectionAccepter: listens on one TCP port on its own thread and hands every accepted
// connection to the slots connected to its signal.
#pragma once

#include "runtime/shared_object.h"
#include "runtime/signal.h"
#include "text/ustring.h"

#include <memory>

class dvrNetwork;

namespace dvr {

class AccepterThread;

// Owned by one user (the SMTP alarm receiver), whose thread calls start, stop and the destructor; they
// must not overlap. The accept thread takes at most one connection per cycle and waits 500 ms between
// cycles (stop cuts the wait short); waiting connections stay in the socket's backlog meanwhile.
//
// The signal is emitted on the accept thread with no lock held, once per connection, each slot getting
// its own handle; a connection no slot keeps is closed as soon as the signal returns. A slot must
// return quickly and must not stop or destroy the accepter it is called from: stopping waits for the
// accept thread, and so for the slot.
class ConnectionAccepter {
public:
    ConnectionAccepter();
    // Stops the thread, then disconnects every slot, waiting for deliveries still running.
    virtual ~ConnectionAccepter();
    ConnectionAccepter(ConnectionAccepter const&) = delete;
    ConnectionAccepter& operator=(ConnectionAccepter const&) = delete;

    // Listens on port (0: one the system picks, see port()). Already listening on the same requested
    // port: true and nothing changes. Listening on another: that listener is closed first, and when the
    // new port cannot be bound ("[SERVER] Bind failed: <reason>" is logged) or the thread cannot start,
    // the result is false and the accepter stays idle.
    bool start(int port);
    bool doStart(int port);
    bool started() const;
    // Closes the port and returns once the accept thread has ended. Idle: nothing happens.
    void stop();
    void doStop();

    // The bound port while started, else -1.
    int port() const;
    // The host text to bind to instead of every address (tests bind loopback); used by the next start.
    void setBindHost(UString const& host);

    Signal<dvrSharedObject<dvrNetwork>> signal;

private:
    std::unique_ptr<AccepterThread> m_thread;
    UString m_bindHost;
};

} // namespace dvr
