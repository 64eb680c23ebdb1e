// Loopback peers of the web transport's tests: a port whose accepted connections a test takes one by
// one, and a browser's side spoken byte by byte over a plain socket.
#pragma once

#include "network/connection_accepter.h"
#include "network/network.h"
#include "runtime/signal.h"
#include "testing/eventually.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

namespace web_testing {

using dvr::testing::eventually;

// A loopback port whose accepted connections the test takes one by one.
class Endpoint : public dvr::Slot<dvrSharedObject<dvrNetwork>> {
public:
    Endpoint()
    {
        m_accepter.setBindHost(dvr::UString::fromASCII("127.0.0.1"));
        m_accepter.signal.connect(*this);
        m_accepter.start(0);
    }
    ~Endpoint() override
    {
        m_accepter.stop();
        disconnectAll(dvr::WaitMode::Wait);
    }

    int port() const { return m_accepter.port(); }

    void receiveSignal(dvrSharedObject<dvrNetwork> connection) override
    {
        std::lock_guard guard(m_lock);
        m_pending.push_back(connection);
    }

    // The next accepted connection; empty when none came within the test's patience.
    dvrSharedObject<dvrNetwork> next()
    {
        dvrSharedObject<dvrNetwork> connection;
        eventually("a connection", [&] {
            std::lock_guard guard(m_lock);
            if (m_pending.empty())
                return false;
            connection = m_pending.front();
            m_pending.pop_front();
            return true;
        });
        return connection;
    }

private:
    dvr::ConnectionAccepter m_accepter;
    std::mutex m_lock;
    std::deque<dvrSharedObject<dvrNetwork>> m_pending;
};

// A browser's side spoken byte by byte.
class RawClient {
public:
    // Reads wait at most timeoutSeconds for each byte.
    explicit RawClient(int port, int timeoutSeconds = 10)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        timeval const limit{timeoutSeconds, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        static_cast<void>(::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address));
    }
    ~RawClient() { ::close(m_fd); }

    void write(std::string const& bytes) { static_cast<void>(::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL)); }
    // The answer's head up to its empty line; empty when the server closed without answering.
    std::string head()
    {
        std::string text;
        char c;
        while (text.find("\r\n\r\n") == std::string::npos && ::recv(m_fd, &c, 1, 0) == 1)
            text += c;
        return text;
    }
    // Exactly count bytes, or fewer when the connection ended first.
    std::string read(std::size_t count)
    {
        std::string bytes;
        char buffer[4096];
        while (bytes.size() < count) {
            ssize_t const got = ::recv(m_fd, buffer, std::min(sizeof buffer, count - bytes.size()), 0);
            if (got <= 0)
                break;
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
        return bytes;
    }
    // True when the server closed the connection (end of stream, no further byte).
    bool endsWithoutBytes()
    {
        char c;
        ssize_t const got = ::recv(m_fd, &c, 1, 0);
        return got == 0 || (got < 0 && errno == ECONNRESET);
    }

private:
    int m_fd = -1;
};

} // namespace web_testing
