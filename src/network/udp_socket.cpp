// UDP sockets over POSIX sockets.
#include "network/udp_socket.h"

#include "network/network_bsdsockets.h"
#include "runtime/mutex.h"
#include "runtime/statistic.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

dvr::Statistic s_udpReceived(dvr::UString("UDP traffic (in)"), dvr::UString("bytes"), 0);

constexpr int receiveBufferBytes = 524288;

class dvrUDPSocket_bsdsockets : public dvrUDPSocket {
public:
    dvrUDPSocket_bsdsockets(int port, dvr::UString const& bindAddress, Type type);
    ~dvrUDPSocket_bsdsockets() override;

    int readPacket(unsigned char* buffer, unsigned size, int* errorOut) override
    {
        return read(reinterpret_cast<char*>(buffer), size, errorOut, nullptr);
    }
    int readPacketWithSenderAddress(char* buffer, unsigned size, int* errorOut, dvrIPAddress* sender) override
    {
        return read(buffer, size, errorOut, sender);
    }
    int getPort() const override { return m_port; }
    int getBoundPort() const override;
    bool isValid() const override { return m_valid; }
    void setDestination(dvrIPAddress const& destination) override { m_destination = destination; }
    int sendPacket(char const* data, unsigned length, int* errorOut) override;

private:
    int read(char* buffer, unsigned size, int* errorOut, dvrIPAddress* sender);
    bool bindTo(dvr::UString const& bindAddress, Type type);

    dvrIPAddress m_destination;
    bool m_valid = false;
    int m_socket = -1;
    int m_family = AF_INET;
    int const m_port;
    mutable dvrMutex m_lock{true};
};

dvrUDPSocket_bsdsockets::dvrUDPSocket_bsdsockets(int port, dvr::UString const& bindAddress, Type type) : m_port(port)
{
    sockaddr_storage ignored{};
    m_socket = dvrnet::prepareBindableDualStackSocket(port, SocketType::Datagram, &ignored, nullptr, &m_family);
    if (m_socket < 0)
        return;
    dvrnet::setNonBlocking(m_socket);
    int const bufferBytes = receiveBufferBytes;
    ::setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof(bufferBytes));
    if (type == BROADCAST) {
        int const on = 1;
        ::setsockopt(m_socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
    }
    m_valid = bindTo(bindAddress, type);
}

bool dvrUDPSocket_bsdsockets::bindTo(dvr::UString const& bindAddress, Type type)
{
    bool const any = bindAddress.empty() || type != UNICAST;
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (m_family == AF_INET6) {
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_port = htons(static_cast<std::uint16_t>(m_port));
        address.sin6_addr = in6addr_any;
        if (!any) {
            std::string text = bindAddress.getUTF8();
            if (dvrIPAddress::isNumericV4(bindAddress))
                text = "::ffff:" + text;
            if (::inet_pton(AF_INET6, text.c_str(), &address.sin6_addr) != 1)
                return false;
        }
        std::memcpy(&storage, &address, sizeof(address));
        length = sizeof(address);
    } else {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(m_port));
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        if (!any && ::inet_pton(AF_INET, bindAddress.getUTF8().c_str(), &address.sin_addr) != 1)
            return false;
        std::memcpy(&storage, &address, sizeof(address));
        length = sizeof(address);
    }
    return ::bind(m_socket, reinterpret_cast<sockaddr const*>(&storage), length) == 0;
}

dvrUDPSocket_bsdsockets::~dvrUDPSocket_bsdsockets()
{
    dvrMutexLocker lock(m_lock);
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
}

int dvrUDPSocket_bsdsockets::getBoundPort() const
{
    dvrReadOnlyMutexLocker lock(m_lock);
    sockaddr_storage storage{};
    socklen_t length = sizeof(storage);
    if (!m_valid || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&storage), &length) != 0)
        return -1;
    return dvrnet::convertFromSockaddr(storage).getPort();
}

int dvrUDPSocket_bsdsockets::read(char* buffer, unsigned size, int* errorOut, dvrIPAddress* sender)
{
    dvrReadOnlyMutexLocker lock(m_lock);
    sockaddr_storage from{};
    socklen_t fromLength = sizeof(from);
    ssize_t const count =
        ::recvfrom(m_socket, buffer, size, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLength);
    int const error = errno;
    if (errorOut != nullptr)
        *errorOut = error;
    if (count < 0)
        return error == EAGAIN || error == EWOULDBLOCK ? 0 : -1;
    s_udpReceived += count;
    if (count > 0 && sender != nullptr)
        *sender = dvrnet::convertFromSockaddr(from);
    return static_cast<int>(count);
}

int dvrUDPSocket_bsdsockets::sendPacket(char const* data, unsigned length, int* errorOut)
{
    dvrIPAddress destination = m_destination;
    if (m_family == AF_INET6 && dvrIPAddress::isNumericV4(destination))
        destination.setHost(dvr::UString("::ffff:") + destination.getHost());
    dvrnet::ResolvedAddressList entries;
    if (!dvrnet::resolveAddress(entries, destination, SocketType::Datagram, nullptr) || entries.empty()) {
        if (errorOut != nullptr)
            *errorOut = 0;
        return -1;
    }
    dvrnet::ResolvedAddress const& first = entries.front();
    ssize_t const result = ::sendto(m_socket, data, length, MSG_NOSIGNAL,
                                    reinterpret_cast<sockaddr const*>(&std::get<dvrnet::Address>(first)),
                                    static_cast<socklen_t>(std::get<dvrnet::Length>(first)));
    if (errorOut != nullptr)
        *errorOut = result < 0 ? errno : 0;
    return static_cast<int>(result);
}

} // namespace

dvrUDPSocket* dvrUDPSocket::create(int port, Type type)
{
    return new dvrUDPSocket_bsdsockets(port, dvr::UString(), type);
}

dvrUDPSocket* dvrUDPSocket::create(int port, dvr::UString const& bindAddress, Type type)
{
    return new dvrUDPSocket_bsdsockets(port, bindAddress, type);
}

dvr::Statistic& dvrUDPSocket::totalReceived()
{
    return s_udpReceived;
}
