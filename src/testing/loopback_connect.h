// Loopback connections from a chosen source address, for tests of per-address bounds.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>

namespace dvr::testing {

// A TCP connection from source (a loopback address such as "127.0.0.2", where the whole 127/8 net
// reaches the loopback device) to port on 127.0.0.1; the descriptor, which the caller closes, or -1
// when it cannot be made. Blocking; the connect completes once the server's backlog takes it.
int connectFrom(char const* source, int port);

// While alive, a thread opens connections from source to port as fast as the server's backlog takes
// them, sends greeting on each (nothing when empty) and keeps the newest `held` of them open, closing
// the oldest beyond that: a client that never logs in. The destructor stops it and closes them all.
class ConnectionFlood {
public:
    ConnectionFlood(char const* source, int port, std::string greeting = std::string(), std::size_t held = 200);
    ~ConnectionFlood();
    ConnectionFlood(ConnectionFlood const&) = delete;
    ConnectionFlood& operator=(ConnectionFlood const&) = delete;

    // The connections made so far. Any thread.
    int opened() const { return m_opened.load(); }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_opened{0};
    std::thread m_thread;
};

} // namespace dvr::testing
