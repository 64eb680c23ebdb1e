// dvrConnection: one state of a recorder link with the connection and the client thread it holds.
#pragma once

#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <cstdint>
#include <memory>
#include <string>

class dvrClientThread;
class dvrNetwork;

// One state of a link with what belongs to it: the network connection and the client thread. A link
// object is never changed: every change of state installs a new one (dvrDevice_client::setConnection),
// and readers copy the handle and use the copy without a lock. The last holder of a link object
// closes its connection and stops its thread. Any thread may read one.
//
// The states whose names begin with Lost are the steps of a link being re-established after a loss:
// their failures lead back to LostDisconnected, from which the link is retried, and the link's
// cameras are kept.
class dvrConnection {
public:
    enum class State : std::int32_t {
        Uninitialized = 0,
        Disconnected = 1,
        Connecting = 2,
        Handshaking = 3,
        Connected = 4,
        Disconnecting = 5,
        LostDisconnected = 6,
        LostConnecting = 7,
        LostHandshaking = 8,
        LostDisconnecting = 9,
    };

    explicit dvrConnection(State state = State::Uninitialized);
    dvrConnection(dvrSharedObject<dvrNetwork> client, State state, std::shared_ptr<dvrClientThread> thread);
    virtual ~dvrConnection();

    virtual State getState() const { return m_state; }
    // Writes the bytes to the connection as one unit; false without a connection or when sending
    // failed. Tests stand in for the socket by overriding it.
    virtual bool sendBytes(std::string const& bytes);
    // Whether the link object holds what its state needs: none of connection and thread while
    // disconnected, both while handshaking or connected. A stand-in of a test answers for itself.
    virtual bool isConsistent() const;

    // A connection exists and is encrypted.
    bool isEncrypted() const;
    dvrSharedObject<dvrNetwork> getClient() const;
    std::shared_ptr<dvrClientThread> getThread() const { return m_thread; }

private:
    dvrSharedObject<dvrNetwork> const m_client;
    State const m_state;
    std::shared_ptr<dvrClientThread> const m_thread;
};

// The translated status text of a state ("Handshaking" for both handshaking states, "Waiting",
// "Reconnecting" and "Resetting" for the lost ones); empty for values outside the states.
dvr::UString connectionStatusString(int state);

// How long to wait, in ms, for the answer to a command an old server may not know, given how long the
// connect took (ms): a little more than the connect time for slow links, at least 350 ms.
int unknownCommandTimeout(int connectMs);
