// What one client of an RTSP server may cost: connections before and after their login, their
// deadlines, the sessions of a connection and of a login, and the queue of connections to accept.
// Chosen once here; a server is made with these unless a test asks for smaller ones.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rtsp {

// The kernel's queue of connections not yet accepted. A flood of openings fills a short queue
// between two passes of the loop, and the kernel then drops everyone's openings, which their clients
// send again only after one, three and seven seconds: a login waited a second or more.
inline constexpr int listenBacklog = 4096;

struct Limits {
    // Logged-in connections at once. Beyond them the server keeps connectionsKeptForNewLogins for
    // logins that hold no connection yet, so that logins already holding many cannot keep out another
    // (an administrator among them): every connection at once is the sum; when full, a new connection
    // evicts the oldest one that has not logged in, or is closed itself when every connection has.
    // Once `connections` are logged in, a further login of a login that holds a connection is refused
    // (403) and the connection stays one that has not logged in.
    std::size_t connections = 256;
    std::size_t connectionsKeptForNewLogins = 4;
    // Connections that have not logged in yet, in all and from one address; when either is full the
    // oldest such connection (first those that have not sent a whole request) makes room.
    std::size_t connectionsBeforeLogin = 64;
    std::size_t connectionsBeforeLoginPerAddress = 16;
    // Logged-in connections of one login (without logins: of one address); a further connection's
    // login is refused (403) and the connection stays one that has not logged in.
    std::size_t connectionsPerLogin = 32;
    // From its accept to the first request that passed the login check (or, without logins, to its
    // first whole request), in microseconds.
    std::int64_t loginDeadlineMicros = 10'000'000;
    // A logged-in connection without a session is closed this long after its last request.
    std::int64_t idleDeadlineMicros = 60'000'000;
    // Sessions set up on one connection, by one login (without logins: from one address), and in
    // all (each UDP track holds two sockets of the daemon's).
    std::size_t sessionsPerConnection = 4;
    std::size_t sessionsPerLogin = 32;
    std::size_t sessions = 128;
    // Streams whose lookup builds a view of their own (its playback cameras decode on threads of
    // their own): at most this many at once, and per login; further SETUPs of such streams get 453.
    // Applied by the owner's lookup.
    std::size_t ownViews = 16;
    std::size_t ownViewsPerLogin = 4;
    // New connections taken per pass of the loop, so that a flood cannot keep it from its other work.
    std::size_t acceptsPerPass = 32;
};

} // namespace rtsp
