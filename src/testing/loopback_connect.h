// Loopback connections from a chosen source address, for tests of per-address bounds.
#pragma once

namespace dvr::testing {

// A TCP connection from source (a loopback address such as "127.0.0.2", where the whole 127/8 net
// reaches the loopback device) to port on 127.0.0.1; the descriptor, which the caller closes, or -1
// when it cannot be made. Blocking; the connect completes once the server's backlog takes it.
int connectFrom(char const* source, int port);

} // namespace dvr::testing
