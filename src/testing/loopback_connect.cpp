// Loopback connections from a chosen source address.
#include "testing/loopback_connect.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <deque>

namespace dvr::testing {

int connectFrom(char const* source, int port)
{
    int const fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET, source, &from.sin_addr) != 1 || ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

ConnectionFlood::ConnectionFlood(char const* source, int port, std::string greeting, std::size_t held)
{
    std::string const from = source;
    m_thread = std::thread([this, from, port, greeting, held] {
        std::deque<int> open;
        while (!m_stop.load()) {
            int const fd = connectFrom(from.c_str(), port);
            if (fd >= 0) {
                if (!greeting.empty())
                    static_cast<void>(::send(fd, greeting.data(), greeting.size(), MSG_NOSIGNAL));
                open.push_back(fd);
                m_opened.fetch_add(1);
            }
            if (open.size() > held) {
                ::close(open.front());
                open.pop_front();
            }
        }
        for (int fd : open)
            ::close(fd);
    });
}

ConnectionFlood::~ConnectionFlood()
{
    m_stop.store(true);
    m_thread.join();
}

} // namespace dvr::testing
