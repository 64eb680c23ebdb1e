// Connections over POSIX sockets: polled, abortable send and receive; non-blocking connect; bind,
// listen and accept on dual-stack sockets; IPv4 multicast membership.
#include "network/network_bsdsockets.h"

#include "runtime/statistic.h"

#include <wx/log.h>
#include <wx/string.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr auto receivePause = std::chrono::milliseconds(5);
// A wait for data sleeps in poll this long at most before it looks at the close request again; a
// disconnect also wakes it at once (shutdown), so this only bounds a wake-up that went astray.
constexpr auto waitSlice = std::chrono::milliseconds(250);
constexpr auto busyPause = std::chrono::milliseconds(16);
constexpr int connectPauseLimitMs = 128;

bool abortRequested(dvrAbortChecker* abort)
{
    return abort != nullptr && abort->checkForAbort();
}

// poll on one descriptor, waiting at most timeoutMs: the revents, or -1 when poll failed. An
// interrupted wait counts as nothing ready.
int pollNow(int socket, short events, int timeoutMs = 0)
{
    pollfd entry{socket, events, 0};
    int const result = ::poll(&entry, 1, timeoutMs);
    if (result < 0)
        return errno == EINTR ? 0 : -1;
    return result == 0 ? 0 : entry.revents;
}

void setFlag(int socket, int level, int option, int value)
{
    ::setsockopt(socket, level, option, &value, sizeof(value));
}

dvrIPAddress socketAddress(int socket, bool peer)
{
    sockaddr_storage storage{};
    socklen_t length = sizeof(storage);
    int const result = peer ? ::getpeername(socket, reinterpret_cast<sockaddr*>(&storage), &length)
                            : ::getsockname(socket, reinterpret_cast<sockaddr*>(&storage), &length);
    if (socket < 0 || result != 0)
        return dvrIPAddress(dvr::UString("0.0.0.0"), 0);
    return dvrnet::convertFromSockaddr(storage);
}

} // namespace

dvrNetwork_bsdsockets::dvrNetwork_bsdsockets() = default;

dvrNetwork_bsdsockets::dvrNetwork_bsdsockets(int socket) : m_socket(socket)
{
    if (m_socket >= 0)
        dvrnet::setNonBlocking(m_socket);
}

dvrNetwork_bsdsockets::~dvrNetwork_bsdsockets()
{
    dvrNetwork_bsdsockets::doDisconnect();
}

int dvrNetwork_bsdsockets::getSocketFD() const
{
    dvrReadOnlyMutexLocker lock(m_socketLock);
    return m_socket;
}

bool dvrNetwork_bsdsockets::doDisconnect()
{
    m_closeRequested = true;
    {
        // Threads waiting in poll on the socket hold its read lock; the shutdown makes their poll
        // return now, so the close below need not wait out their time.
        dvrReadOnlyMutexLocker reading(m_socketLock);
        if (m_socket >= 0)
            ::shutdown(m_socket, SHUT_RDWR);
    }
    dvrMutexLocker lock(m_socketLock);
    bool const closed = closeSocket();
    m_closeRequested = false;
    return closed;
}

bool dvrNetwork_bsdsockets::closeSocket()
{
    if (m_socket < 0)
        return false;
    ::close(m_socket);
    m_socket = -1;
    return true;
}

bool dvrNetwork_bsdsockets::doIsSocketGood() const
{
    dvrReadOnlyMutexLocker lock(m_socketLock);
    return m_socket >= 0;
}

int dvrNetwork_bsdsockets::readable(int timeoutMs) const
{
    int const events = pollNow(m_socket, POLLIN, timeoutMs);
    if (events < 0)
        return -1;
    // A hang-up or error is readable too: the read that follows reports it.
    return events != 0 ? 1 : 0;
}

bool dvrNetwork_bsdsockets::doHasData()
{
    dvrReadOnlyMutexLocker lock(m_socketLock);
    if (m_socket < 0) {
        lock.unlock();
        wxLogWarning("BSD socket failed.");
        return false;
    }
    int const state = readable();
    if (state < 0) {
        lock.unlock();
        dvrNetwork::disconnect();
        wxLogWarning("BSD socket failed.");
        return false;
    }
    return state == 1;
}

bool dvrNetwork_bsdsockets::doWaitForData(int timeoutMs)
{
    dvrReadOnlyMutexLocker lock(m_socketLock);
    if (m_socket < 0 || m_closeRequested)
        return false;
    // Waits in slices; a disconnect from another thread ends the slice at once.
    auto const end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        auto const left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        int const slice = static_cast<int>(std::clamp<long long>(left.count(), 0, waitSlice.count()));
        int const state = readable(slice);
        if (state != 0)
            return state == 1;
        // A slice that covered the rest of the wait has used it up: no further test is needed.
        if (slice == 0 || slice >= left.count() || m_closeRequested)
            return false;
    }
}

int dvrNetwork_bsdsockets::doSendData(void const* data, unsigned length, dvrAbortChecker* abort)
{
    if (abortRequested(abort))
        return -1;
    dvrReadOnlyMutexLocker lock(m_socketLock);
    if (m_socket < 0) {
        wxLogWarning("[NET] Attempting to send through a closed connection!");
        return -1;
    }
    if (length == 0)
        return 0;
    auto const* bytes = static_cast<char const*>(data);
    unsigned sent = 0;
    while (sent < length) {
        ssize_t const count = ::send(m_socket, bytes + sent, length - sent, MSG_NOSIGNAL);
        if (count > 0) {
            dvrNetwork::totalSent() += count;
            sent += static_cast<unsigned>(count);
            if (abortRequested(abort))
                return -1;
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            // A peer that stopped reading fills the send buffer: wait for it, but give up when the
            // caller aborts or another thread closes the connection.
            if (abortRequested(abort) || m_closeRequested)
                return -1;
            // Wakes as soon as the peer made room, at the latest after the pause.
            pollNow(m_socket, POLLOUT, static_cast<int>(busyPause.count()));
            continue;
        }
        lock.unlock();
        dvrNetwork::disconnect();
        return -1;
    }
    return static_cast<int>(sent);
}

int dvrNetwork_bsdsockets::doSendAvailable(std::span<std::string_view const> pieces)
{
    dvrReadOnlyMutexLocker lock(m_socketLock);
    if (m_socket < 0 || m_closeRequested)
        return -1;
    constexpr std::size_t maxPieces = 8;
    std::array<iovec, maxPieces> vectors{};
    std::size_t count = 0;
    std::size_t total = 0;
    for (std::string_view const piece : pieces.first(std::min(pieces.size(), maxPieces))) {
        if (piece.empty())
            continue;
        vectors[count++] = iovec{const_cast<char*>(piece.data()), piece.size()};
        total += piece.size();
    }
    std::size_t sent = 0;
    std::size_t first = 0;
    while (sent < total) {
        msghdr message{};
        message.msg_iov = vectors.data() + first;
        message.msg_iovlen = count - first;
        ssize_t const written = ::sendmsg(m_socket, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (written <= 0) {
            lock.unlock();
            dvrNetwork::disconnect();
            return -1;
        }
        dvrNetwork::totalSent() += written;
        sent += static_cast<std::size_t>(written);
        // Past the pieces written whole, into the one written in part.
        auto left = static_cast<std::size_t>(written);
        while (first < count && left >= vectors[first].iov_len) {
            left -= vectors[first].iov_len;
            ++first;
        }
        if (first < count) {
            vectors[first].iov_base = static_cast<char*>(vectors[first].iov_base) + left;
            vectors[first].iov_len -= left;
        }
    }
    return static_cast<int>(sent);
}

int dvrNetwork_bsdsockets::doReceiveData(void* buffer, unsigned length, dvrAbortChecker* abort, bool returnEarly,
                                         dvrIPAddress* sender)
{
    dvrReadOnlyMutexLocker lock(m_socketLock);
    if (m_socket < 0) {
        wxLogWarning("[NET] Attempting to receive through a closed connection!");
        return -1;
    }
    if (static_cast<int>(length) <= 0)
        return 0;
    auto* bytes = static_cast<char*>(buffer);
    unsigned received = 0;
    for (;;) {
        if (abortRequested(abort))
            return 0;
        if (m_socket < 0 || m_closeRequested)
            return -1;
        // returnEarly reads without waiting: one read that does not block both tests for bytes and
        // takes them (a stream reader calls it for every buffer it fills). Otherwise one wait of at
        // most 5 ms before the checks again.
        if (!returnEarly) {
            int const state = readable(static_cast<int>(receivePause.count()));
            if (state < 0) {
                lock.unlock();
                dvrNetwork::disconnect();
                wxLogWarning("BSD socket failed.");
                return -1;
            }
            if (state == 0)
                continue;
        }
        int const flags = returnEarly ? MSG_DONTWAIT : 0;
        ssize_t count;
        if (sender != nullptr) {
            sockaddr_storage from{};
            socklen_t fromLength = sizeof(from);
            count = ::recvfrom(m_socket, bytes + received, length - received, flags,
                               reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (count > 0)
                *sender = dvrnet::convertFromSockaddr(from);
        } else {
            count = ::recv(m_socket, bytes + received, length - received, flags);
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (returnEarly)
                return static_cast<int>(received);
            std::this_thread::sleep_for(busyPause);
            continue;
        }
        if (count <= 0) {
            lock.unlock();
            dvrNetwork::disconnect();
            return -1;
        }
        received += static_cast<unsigned>(count);
        dvrNetwork::totalReceived() += count;
        if (returnEarly || received == length)
            return static_cast<int>(received);
    }
}

unsigned dvrNetwork_bsdsockets::doPeekData(void* buffer, unsigned length)
{
    dvrReadOnlyMutexLocker lock(m_socketLock);
    if (m_socket < 0 || m_closeRequested || length == 0)
        return 0;
    ssize_t const count = ::recv(m_socket, buffer, length, MSG_PEEK | MSG_DONTWAIT);
    // Errors and the peer's close are left to the read that follows, which reports them.
    return count > 0 ? static_cast<unsigned>(count) : 0;
}

dvrIPAddress dvrNetwork_bsdsockets::doGetRemoteAddress() const
{
    dvrReadOnlyMutexLocker lock(m_socketLock);
    return socketAddress(m_socket, true);
}

dvrIPAddress dvrNetwork_bsdsockets::doGetLocalAddress() const
{
    dvrReadOnlyMutexLocker lock(m_socketLock);
    return socketAddress(m_socket, false);
}

ConnectResult dvrNetworkClient_bsdsockets::connect(dvrIPAddress const& address, int* errorOut, dvrAbortChecker* abort)
{
    int ignored = 0;
    if (errorOut == nullptr)
        errorOut = &ignored;
    dvrMutexLocker lock(m_socketLock);
    dvrNetwork::disconnect();
    *errorOut = 0;
    dvrnet::ResolvedAddressList entries;
    if (!dvrnet::resolveAddress(entries, address, SocketType::Stream, errorOut))
        return ConnectResult::Failed;
    for (dvrnet::ResolvedAddress const& entry : entries) {
        m_socket = ::socket(std::get<dvrnet::Family>(entry), std::get<dvrnet::Type>(entry) | SOCK_CLOEXEC,
                            std::get<dvrnet::Protocol>(entry));
        if (m_socket < 0) {
            *errorOut = errno;
            return ConnectResult::Failed;
        }
        if (connectEntry(entry, errorOut, abort))
            return ConnectResult::Connected;
        closeSocket();
    }
    return ConnectResult::Failed;
}

bool dvrNetworkClient_bsdsockets::connectEntry(dvrnet::ResolvedAddress const& entry, int* errorOut,
                                               dvrAbortChecker* abort)
{
    dvrnet::setNonBlocking(m_socket);
    setFlag(m_socket, IPPROTO_TCP, TCP_NODELAY, 1);
    if (::connect(m_socket, reinterpret_cast<sockaddr const*>(&std::get<dvrnet::Address>(entry)),
                  static_cast<socklen_t>(std::get<dvrnet::Length>(entry))) == 0)
        return true;
    *errorOut = errno;
    int pauseMs = 1;
    while ((*errorOut == EINPROGRESS || *errorOut == EAGAIN) && !abortRequested(abort)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        if (pauseMs < connectPauseLimitMs)
            pauseMs *= 2;
        int const events = pollNow(m_socket, POLLOUT);
        if (events < 0) {
            *errorOut = errno;
            continue;
        }
        if (events == 0)
            continue;
        // Writable, or failed: the pending error tells which.
        int pending = 0;
        socklen_t pendingLength = sizeof(pending);
        if (::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &pending, &pendingLength) != 0)
            pending = errno;
        if (pending == 0 || pending == EISCONN) {
            *errorOut = 0;
            return true;
        }
        *errorOut = pending;
        return false;
    }
    return false;
}

void dvrNetworkServer_bsdsockets::setBindHost(dvr::UString const& host)
{
    m_bindHost = host;
}

ConnectResult dvrNetworkServer_bsdsockets::bind(int port, SocketType type)
{
    dvrMutexLocker lock(m_socketLock);
    closeSocket();
    m_socketType = 0;
    m_lastError = 0;
    sockaddr_storage address{};
    int length = 0;
    int socketError = 0;
    m_socket = dvrnet::prepareBindableDualStackSocket(port, type, &address, &length, nullptr, m_bindHost, &socketError);
    if (m_socket < 0) {
        m_lastError = socketError;
        wxLogError("Could not create a socket.");
        return ConnectResult::Failed;
    }
    if (type == SocketType::Stream) {
        setFlag(m_socket, SOL_SOCKET, SO_REUSEADDR, 1);
        setFlag(m_socket, IPPROTO_TCP, TCP_NODELAY, 1);
    }
    // Each error number is taken right after its call: the log and the close change errno.
    if (::bind(m_socket, reinterpret_cast<sockaddr const*>(&address), static_cast<socklen_t>(length)) != 0) {
        int const error = errno;
        m_lastError = error;
        closeSocket();
        wxLogError("Could not bind socket for port %d: %s", port, wxString::FromUTF8(std::strerror(error)));
        return ConnectResult::Failed;
    }
    if (type == SocketType::Stream) {
        // The system's largest backlog: peers that connect at once wait there until they are
        // accepted, where a short backlog would drop their handshakes and leave them retrying for
        // seconds.
        if (::listen(m_socket, SOMAXCONN) != 0) {
            int const error = errno;
            m_lastError = error;
            closeSocket();
            wxLogError("Could not listen to socket: %s", wxString::FromUTF8(std::strerror(error)));
            return ConnectResult::Failed;
        }
    } else {
        dvrnet::setNonBlocking(m_socket);
    }
    m_socketType = static_cast<int>(type);
    return ConnectResult::Connected;
}

int dvrNetworkServer_bsdsockets::port() const
{
    dvrMutexLocker lock(m_socketLock);
    if (m_socket < 0)
        return -1;
    sockaddr_storage storage{};
    socklen_t length = sizeof(storage);
    if (::getsockname(m_socket, reinterpret_cast<sockaddr*>(&storage), &length) != 0)
        return -1;
    return dvrnet::convertFromSockaddr(storage).getPort();
}

dvrNetwork* dvrNetworkServer_bsdsockets::accept()
{
    dvrMutexLocker lock(m_socketLock);
    if (m_socket < 0)
        return nullptr;
    int const events = pollNow(m_socket, POLLIN);
    if (events < 0) {
        std::printf("Returned value %d!\n", events);
        return nullptr;
    }
    if (events == 0)
        return nullptr;
    int const accepted = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
    if (accepted < 0)
        return nullptr;
    return new dvrNetwork_bsdsockets(accepted);
}

bool dvrNetworkServer_bsdsockets::disconnect()
{
    m_closeRequested = true;
    dvrMutexLocker lock(m_socketLock);
    bool const closed = closeSocket();
    m_socketType = 0;
    m_closeRequested = false;
    return closed;
}

bool dvrNetworkServer_bsdsockets::joinMulticastGroup(char const* group)
{
    return multicastGroupOperation(IP_ADD_MEMBERSHIP, group);
}

bool dvrNetworkServer_bsdsockets::leaveMulticastGroup(char const* group)
{
    return multicastGroupOperation(IP_DROP_MEMBERSHIP, group);
}

bool dvrNetworkServer_bsdsockets::multicastGroupOperation(int option, char const* group)
{
    dvrMutexLocker lock(m_socketLock);
    if (m_socket < 0 || m_socketType != static_cast<int>(SocketType::Datagram) || group == nullptr)
        return false;
    ip_mreq request{};
    if (::inet_pton(AF_INET, group, &request.imr_multiaddr) != 1)
        return false;
    request.imr_interface.s_addr = htonl(INADDR_ANY);
    return ::setsockopt(m_socket, IPPROTO_IP, option, &request, sizeof(request)) == 0;
}

bool dvrNetworkServer_bsdsockets::doIsSocketGood() const
{
    if (m_socketType == static_cast<int>(SocketType::Datagram))
        return true;
    return dvrNetwork_bsdsockets::doIsSocketGood();
}

namespace dvrnet {

int prepareBindableDualStackSocket(int port, SocketType type, sockaddr_storage* out, int* lengthOut, int* familyOut,
                                   dvr::UString const& host, int* errorOut)
{
    int lastError = EADDRNOTAVAIL;
    wxASSERT_MSG(port != -1, "port != -1");
    addrinfo hints{};
    hints.ai_socktype = type == SocketType::Stream ? SOCK_STREAM : SOCK_DGRAM;
    hints.ai_flags = AI_ADDRCONFIG | AI_PASSIVE;
    std::string const service = std::to_string(port);
    addrinfo* results = nullptr;
    int const status =
        ::getaddrinfo(host.empty() ? nullptr : host.getUTF8().c_str(), service.c_str(), &hints, &results);
    if (status != 0) {
        if (errorOut != nullptr)
            *errorOut = status == EAI_SYSTEM ? errno : EADDRNOTAVAIL;
        wxLogMessage("getaddrinfo failed before bind");
        std::fprintf(stderr, "getaddrinfo: %s\n", ::gai_strerror(status));
        return -1;
    }
    std::vector<addrinfo const*> candidates;
    for (addrinfo const* entry = results; entry != nullptr; entry = entry->ai_next)
        candidates.push_back(entry);
    std::stable_partition(candidates.begin(), candidates.end(),
                          [](addrinfo const* entry) { return entry->ai_family == AF_INET6; });
    std::memset(out, 0, sizeof(*out));
    int taken = -1;
    for (std::size_t i = 0; i < candidates.size() && taken < 0; ++i) {
        addrinfo const* entry = candidates[i];
        int const socket = ::socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol);
        if (socket < 0) {
            lastError = errno;
            continue;
        }
        if (entry->ai_family == AF_INET6) {
            int const off = 0;
            if (::setsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof(off)) != 0) {
                wxLogError("Setting IPV6_V6ONLY to 0 failed.");
                if (i + 1 < candidates.size()) {
                    ::close(socket);
                    continue;
                }
                wxLogWarning("Accepting IPv6 connections only.");
            }
        }
        auto const length = std::min<std::size_t>(entry->ai_addrlen, sizeof(*out));
        std::memcpy(out, entry->ai_addr, length);
        if (lengthOut != nullptr)
            *lengthOut = static_cast<int>(length);
        if (familyOut != nullptr)
            *familyOut = entry->ai_family;
        taken = socket;
    }
    ::freeaddrinfo(results);
    if (taken < 0 && errorOut != nullptr)
        *errorOut = lastError;
    return taken;
}

int setNonBlocking(int socket)
{
    int const flags = ::fcntl(socket, F_GETFL, 0);
    int const result = ::fcntl(socket, F_SETFL, (flags < 0 ? 0 : flags) | O_NONBLOCK);
    if (result == -1)
        std::perror("fcntl");
    return result;
}

} // namespace dvrnet
