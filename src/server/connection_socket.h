// dvrConnectionSocket: the socket of one recorder protocol connection, the lock every write to it
// takes, and the time of its last traffic.
#pragma once

#include "runtime/shared_object.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class dvrIPAddress;
class dvrNetwork;

// The socket handle of one connection, owned by the connection (dvrServerThread). Every thread of the
// connection and the request tasks use it. networkLock guards the handle only for the copy or the
// exchange (it is never held over socket work); sendLock is held over every write to the socket,
// whole response frames and reply lines, so that frames never interleave (recursive: a command
// handler holds it around sendReply); activityLock guards the activity time. Lock order: sendLock →
// networkLock, sendLock → activityLock.
//
// A frame written without waiting (sendWithoutWaiting) may leave a tail the socket had no room for;
// it is kept here, and whoever takes sendLock next writes it first, waiting as any write does, so
// that no other bytes come between a frame's parts.
class dvrConnectionSocket {
public:
    // A socket that arrives encrypted (handed over by a role switch) counts as encrypted. nowMs is
    // the first activity time (serverNowMs).
    dvrConnectionSocket(dvrSharedObject<dvrNetwork> const& network, std::int64_t nowMs);

    // A copy of the socket handle (empty once released).
    dvrSharedObject<dvrNetwork> get() const;
    // Empties the handle and answers what it held: the socket moves elsewhere or is released.
    dvrSharedObject<dvrNetwork> take();
    // Closes the socket when there is one.
    void disconnect();
    // Holds sendLock for the caller's writes, after writing the tail a write without waiting left.
    std::unique_lock<std::recursive_mutex> holdSending();
    // sendLock when no other thread holds it, without writing a tail; an unlocked lock otherwise.
    std::unique_lock<std::recursive_mutex> trySending() { return std::unique_lock(sendLock, std::try_to_lock); }
    // Under sendLock, with no tail left: writes as much of the pieces (in order) as the socket takes
    // now and keeps the rest as the tail (at most these bytes). False when the socket failed.
    bool sendWithoutWaiting(dvrNetwork& socket, std::span<std::string_view const> pieces);
    // Whether a tail waits to be written. Any thread.
    bool hasTail() const { return tailWaiting.load(); }
    // Sends a reply line under sendLock; false when there is no socket or it refused the line.
    bool sendReply(std::string const& text);

    // The peer's address; none once the socket is gone or bad.
    std::optional<dvrIPAddress> remoteAddress() const;
    // The host of the peer's address; "unknown" once the socket is gone.
    std::string peerHost() const;

    bool isEncrypted() const { return encrypted.load(); }
    void setEncrypted() { encrypted.store(true); }

    // The last time data arrived or a response frame was started (monotonic ms, serverNowMs).
    std::int64_t activityTime() const;
    void touchActivity();

private:
    // Writes the tail, waiting for room; sendLock is held.
    void sendTail();

    std::recursive_mutex sendLock;
    std::string tail;                    // guarded by sendLock
    std::atomic<bool> tailWaiting{false}; // tail is not empty; written under sendLock
    mutable std::mutex networkLock;
    dvrSharedObject<dvrNetwork> network; // guarded by networkLock
    std::atomic<bool> encrypted{false};
    mutable std::mutex activityLock;
    std::int64_t lastActivity; // guarded by activityLock
};
