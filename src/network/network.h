// dvrNetwork, the connection abstraction of every protocol of the system, with its stream filter
// (dvrnet::Filter), the outgoing client and bound server interfaces, and the traffic counters.
#pragma once

#include "network/ip_address.h"
#include "tools/abort_checker.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

namespace dvr {
class Statistic;
}

// The outcome of connect and bind. Callers test failure with operator!.
enum class ConnectResult : int { Connected = 0, Failed = 1 };
inline bool operator!(ConnectResult result)
{
    return result == ConnectResult::Failed;
}

// The kind of socket a server binds.
enum class SocketType : int { Stream = 1, Datagram = 2 };

namespace dvrnet {

// A stream filter layered over a connection (TLS is the one implementation). Once attached, every
// public send, receive and readiness test of the connection goes through it, while the filter itself
// reads and writes raw bytes through the two functions the connection gives it. Owned by the
// connection while attached; used by the connection's sending and receiving threads.
class Filter {
public:
    using SendFunction = std::function<int(unsigned char const* data, unsigned length, dvrAbortChecker* abort)>;
    using ReceiveFunction = std::function<int(unsigned char* data, unsigned length, dvrAbortChecker* abort,
                                              bool returnEarly, dvrIPAddress* sender)>;

    virtual ~Filter() = default;

    // Raw bytes arrived from the peer.
    virtual void received(unsigned char const* data, unsigned length, dvrAbortChecker* abort) = 0;
    // Application bytes to protect and send; the count taken, 0 on failure.
    virtual int send(unsigned char const* data, unsigned length) = 0;
    // Application bytes out, with the meaning of dvrNetwork::receiveData; the count delivered.
    virtual int acquireData(void* buffer, unsigned length, dvrAbortChecker* abort, bool returnEarly,
                            dvrIPAddress* sender) = 0;
    // Application bytes are waiting.
    virtual bool hasData() const = 0;
    // Copies up to length of the application bytes waiting, without taking them: the next
    // acquireData delivers them again. Their count; 0 when none wait or the filter cannot look ahead
    // (the default).
    virtual unsigned peekData(void* buffer, unsigned length) const;

    void setSendRecv(SendFunction send, ReceiveFunction receive);

protected:
    SendFunction m_send;
    ReceiveFunction m_receive;
};

} // namespace dvrnet

// One TCP connection (or one UDP server socket) with abortable sending, receiving and line reading.
// One thread may send while another receives; a send or receive failure closes the connection, after
// which isSocketGood is false (and checkForAbort true, so the connection can stop work tied to it).
//
// Results of send and receive: the whole length on success; 0 for an empty request, an aborted
// receive, or a receive with returnEarly that finds nothing; -1 for an aborted send or a closed or
// failed connection. Without returnEarly a receive waits until the whole length has arrived.
class dvrNetwork : public dvrAbortChecker {
public:
    dvrNetwork();
    ~dvrNetwork() override;
    dvrNetwork(dvrNetwork const&) = delete;
    dvrNetwork& operator=(dvrNetwork const&) = delete;

    // True once the socket is no longer good.
    bool checkForAbort() override;

    int sendData(void const* data, unsigned length, dvrAbortChecker* abort);
    // Writes as much of the pieces, one after the other, as the connection takes now, without waiting
    // for room: the count of bytes written (from 0 to their sum), or -1 for a closed or failed
    // connection. A connection that cannot tell how much it takes (a filter attached, or no
    // non-blocking form) writes them all, waiting as sendData.
    int sendAvailable(std::span<std::string_view const> pieces);
    // The text without its terminating zero byte; the std::string form ends at its first zero byte.
    int sendText(char const* text, dvrAbortChecker* abort);
    int sendText(std::string const& text, dvrAbortChecker* abort);
    // sender, when given, receives the address of the peer that sent the bytes (datagram servers).
    int receiveData(void* buffer, unsigned length, dvrAbortChecker* abort, bool returnEarly = false,
                    dvrIPAddress* sender = nullptr);

    // Reads one line ending in LF or CR LF into buffer as zero-terminated text, without the line end;
    // a lone CR stays part of the line. The result is the line length plus one (1 for an empty line),
    // or size - 1 when the buffer filled before the line ended (the rest stays unread). -1 for size 0,
    // an abort, a closed socket, a failed read, or when timeoutMs (-1: none) ran out; the time counts
    // the 5 ms pauses spent waiting for bytes over the whole line. Bytes read before a failure are lost.
    // Two readers of one connection never interleave bytes of a line.
    int receiveLine(char* buffer, unsigned size, dvrAbortChecker* abort, int timeoutMs);

    // Filter bytes waiting, or raw bytes readable without waiting.
    bool hasData();
    // Waits at most timeoutMs (0: not at all) for bytes to read: true as soon as hasData would be, false
    // when the time ran out or the connection is gone. With a filter attached, raw bytes that do not
    // yet complete a filter record count as waiting too, so a caller loops on receiveData.
    bool waitForData(int timeoutMs);
    bool isSocketGood() const;
    bool disconnect();

    // Attaches the filter (the connection owns it now; an earlier one is forgotten, not deleted) and
    // gives it the raw send and receive paths of this connection.
    void connectFilter(dvrnet::Filter* filter);
    // Forgets the filter without deleting it: the caller owns it again.
    void disconnectFilter();
    void setEncrypted();
    bool isEncrypted() const;

    dvrIPAddress getRemoteAddress() const;
    dvrIPAddress getLocalAddress() const;

    // "TCP traffic (in)" and "TCP traffic (out)", in bytes.
    static dvr::Statistic& totalReceived();
    static dvr::Statistic& totalSent();

protected:
    virtual bool doDisconnect() = 0;
    virtual int doSendData(void const* data, unsigned length, dvrAbortChecker* abort) = 0;
    // The raw bytes the socket takes now (see sendAvailable); this default writes them all with
    // doSendData.
    virtual int doSendAvailable(std::span<std::string_view const> pieces);
    virtual int doReceiveData(void* buffer, unsigned length, dvrAbortChecker* abort, bool returnEarly,
                              dvrIPAddress* sender) = 0;
    virtual bool doIsSocketGood() const = 0;
    virtual bool doHasData() = 0;
    // Raw bytes readable within timeoutMs; this default tests once and then sleeps out the time.
    virtual bool doWaitForData(int timeoutMs);
    // Copies up to length raw bytes that can be read now without taking them, so that a line is read
    // in one piece without reading past its end. Their count; 0 when none wait or the connection
    // cannot look ahead (this default), in which case lines are read byte by byte.
    virtual unsigned doPeekData(void* buffer, unsigned length);
    virtual dvrIPAddress doGetRemoteAddress() const = 0;
    virtual dvrIPAddress doGetLocalAddress() const = 0;

private:
    // The filter's application bytes when one is attached, else the raw ones (see doPeekData).
    unsigned peekData(void* buffer, unsigned length);

    std::mutex m_lineLock;
    std::unique_ptr<dvrnet::Filter> m_filter;
    bool m_encrypted = false;
};

// An outgoing TCP connection. The caller owns what create returns.
class dvrNetworkClient : public virtual dvrNetwork {
public:
    static dvrNetworkClient* create();
    ~dvrNetworkClient() override = default;

    // Connects, trying every resolved address (IPv4 first) until one answers; an attempt lasts until
    // the system reports its outcome or abort stops it. *errorOut gets the last error number.
    virtual ConnectResult connect(dvrIPAddress const& address, int* errorOut, dvrAbortChecker* abort) = 0;
};

// A dual-stack socket bound to a port: a TCP listener that hands out accepted connections without
// waiting, or a UDP socket that receives datagrams and joins IPv4 multicast groups. The caller owns
// what create returns and what accept returns.
class dvrNetworkServer : public virtual dvrNetwork {
public:
    static dvrNetworkServer* create();
    ~dvrNetworkServer() override = default;

    // Port 0 binds a port the system picks, which port() then reports. On failure lastError tells why.
    virtual ConnectResult bind(int port, SocketType type) = 0;
    // The error number of the last failed bind (EADDRINUSE for a port already taken), kept from the
    // failing call itself, since logging and closing afterwards may change errno; 0 after a success.
    int lastError() const { return m_lastError; }
    // The bound port; -1 while unbound.
    virtual int port() const = 0;
    // A pending connection, or null at once when none waits.
    virtual dvrNetwork* accept() = 0;
    virtual bool disconnect() = 0;
    // Only for a bound datagram socket; false otherwise.
    virtual bool joinMulticastGroup(char const* group) = 0;
    virtual bool leaveMulticastGroup(char const* group) = 0;

protected:
    std::atomic<int> m_socketType{0}; // 0 while unbound, else the SocketType of the last bind
    std::atomic<int> m_lastError{0};
};
