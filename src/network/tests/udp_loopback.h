// Loopback UDP helpers for tests: free ports and a plain socket to play an outside peer.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace dvr::testing {

// A UDP port on 127.0.0.1 that was free a moment ago (the system picks it), so parallel test runs do
// not clash; 0 when none could be had.
inline int freeUdpPort()
{
    int const probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (probe < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(probe);
    return port;
}

// A UDP socket on 127.0.0.1, bound to the given port (0: any free one), that sends to loopback ports
// and reads with a time limit.
class LoopbackPeer {
public:
    explicit LoopbackPeer(int port = 0)
    {
        m_socket = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address = loopback(port);
        if (m_socket >= 0 && ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            ::close(m_socket);
            m_socket = -1;
        }
    }
    ~LoopbackPeer()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    LoopbackPeer(LoopbackPeer const&) = delete;
    LoopbackPeer& operator=(LoopbackPeer const&) = delete;

    bool valid() const { return m_socket >= 0; }

    // The port the peer is bound to; 0 when it has none.
    int port() const
    {
        sockaddr_in address{};
        socklen_t length = sizeof(address);
        if (m_socket < 0 || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return 0;
        return ntohs(address.sin_port);
    }

    void sendTo(int port, std::string const& bytes) const
    {
        sockaddr_in const address = loopback(port);
        ::sendto(m_socket, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr const*>(&address), sizeof(address));
    }

    // The next datagram, waiting at most the time given; nothing when none came.
    std::optional<std::string> receive(std::chrono::milliseconds limit) const
    {
        auto const end = std::chrono::steady_clock::now() + limit;
        char buffer[2048];
        do {
            ssize_t const count = ::recv(m_socket, buffer, sizeof(buffer), MSG_DONTWAIT);
            if (count >= 0)
                return std::string(buffer, static_cast<std::size_t>(count));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while (std::chrono::steady_clock::now() < end);
        return std::nullopt;
    }

private:
    static sockaddr_in loopback(int port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    int m_socket = -1;
};

} // namespace dvr::testing
