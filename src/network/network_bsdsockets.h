// The POSIX socket implementation of the connection classes: a connected socket, an outgoing TCP
// client and a dual-stack server socket, plus the bindable-socket helper shared with UDP sockets.
#pragma once

#include "network/network.h"
#include "runtime/mutex.h"

#include <sys/socket.h>

#include <atomic>

// A connected socket. Waits poll: a receive waits in poll for at most 5 ms at a time (waking as soon
// as bytes arrive) and a send after EAGAIN waits in poll for room for at most 16 ms at a time, asking
// its abort checker between the waits, so every wait ends through the checker or through disconnect
// from another thread. Sockets are non-blocking, accepted ones too, so a stalled peer never blocks a
// sender inside the socket call.
//
// Lock: the re-entrant socket mutex, read for every use of the socket (one thread sends while
// another receives), write for opening and closing. disconnect first raises a close request that
// every waiting send and receive sees between polls, and shuts the socket down, which ends the polls
// in progress, so it never waits long for their read locks.
class dvrNetwork_bsdsockets : public virtual dvrNetwork {
public:
    dvrNetwork_bsdsockets();
    // Takes over an already connected descriptor, which it makes non-blocking and later closes.
    explicit dvrNetwork_bsdsockets(int socket);
    ~dvrNetwork_bsdsockets() override;

    int getSocketFD() const;

protected:
    bool doDisconnect() override;
    int doSendData(void const* data, unsigned length, dvrAbortChecker* abort) override;
    int doSendAvailable(std::span<std::string_view const> pieces) override;
    int doReceiveData(void* buffer, unsigned length, dvrAbortChecker* abort, bool returnEarly,
                      dvrIPAddress* sender) override;
    bool doIsSocketGood() const override;
    bool doHasData() override;
    bool doWaitForData(int timeoutMs) override;
    unsigned doPeekData(void* buffer, unsigned length) override;
    dvrIPAddress doGetRemoteAddress() const override;
    dvrIPAddress doGetLocalAddress() const override;

    // The descriptor is readable within timeoutMs (0: now): 1, not: 0, the test failed: -1. The
    // caller holds the lock.
    int readable(int timeoutMs = 0) const;
    // Closes the descriptor; the caller holds the write lock.
    bool closeSocket();

    mutable dvrMutex m_socketLock{true};
    int m_socket = -1;
    std::atomic<bool> m_closeRequested{false};
};

class dvrNetworkClient_bsdsockets : public dvrNetwork_bsdsockets, public dvrNetworkClient {
public:
    dvrNetworkClient_bsdsockets() = default;
    ~dvrNetworkClient_bsdsockets() override = default;

    // errorOut must be given. ECONNREFUSED when nothing listens; an abort fails the attempt.
    ConnectResult connect(dvrIPAddress const& address, int* errorOut, dvrAbortChecker* abort) override;

private:
    // One attempt on one resolved entry; true when connected, the socket then stays open.
    bool connectEntry(dvrnet::ResolvedAddress const& entry, int* errorOut, dvrAbortChecker* abort);
};

class dvrNetworkServer_bsdsockets : public dvrNetwork_bsdsockets, public dvrNetworkServer {
public:
    dvrNetworkServer_bsdsockets() = default;
    ~dvrNetworkServer_bsdsockets() override = default;

    // The host text to bind to instead of the wildcard address (tests bind loopback); set before bind.
    void setBindHost(dvr::UString const& host);

    // A stream socket listens (SO_REUSEADDR, the system's largest backlog); a datagram socket only binds.
    ConnectResult bind(int port, SocketType type) override;
    int port() const override;
    dvrNetwork* accept() override;
    bool disconnect() override;
    bool joinMulticastGroup(char const* group) override;
    bool leaveMulticastGroup(char const* group) override;
    bool multicastGroupOperation(int option, char const* group);

protected:
    // A bound datagram socket counts as good without looking at the socket.
    bool doIsSocketGood() const override;
    // Nothing: a datagram read takes its whole datagram, so a line is never read from one in pieces.
    unsigned doPeekData(void*, unsigned) override { return 0; }

private:
    dvr::UString m_bindHost;
};

namespace dvrnet {

// A socket ready to bind to port (0: the system picks) on the wildcard address, or on host when it
// is not empty: IPv6 candidates first, with IPV6_V6ONLY off so IPv4 peers reach it too. The address
// to bind to goes to out; length and family to the out-pointers that are given. -1 when no socket can
// be had; errorOut, when given, then gets the error number of the last failed socket call, or
// EADDRNOTAVAIL when the host resolved to nothing. Port -1 is a caller's mistake.
int prepareBindableDualStackSocket(int port, SocketType type, sockaddr_storage* out, int* lengthOut, int* familyOut,
                                   dvr::UString const& host = dvr::UString(), int* errorOut = nullptr);

// Sets O_NONBLOCK; -1 on failure (with a "fcntl" line on standard error).
int setNonBlocking(int socket);

} // namespace dvrnet
