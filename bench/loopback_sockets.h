// Plain loopback sockets for the benchmarks' baselines and peers: a listener on a free port of
// 127.0.0.1, and a send that writes everything or fails.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace bench {

// Listens on a free port of 127.0.0.1 with the backlog given, stores the port and returns the
// socket; ends the program when that fails.
inline int listenOnLoopback(int& port, int backlog)
{
    int const fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        std::perror("listen");
        std::exit(1);
    }
    port = ntohs(address.sin_port);
    return fd;
}

// Writes all the bytes; false when the peer is gone.
inline bool sendAll(int fd, char const* data, std::size_t size)
{
    while (size > 0) {
        ssize_t const sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += static_cast<std::size_t>(sent);
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

} // namespace bench
