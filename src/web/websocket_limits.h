// The bounds of browser WebSocket connections: how long a message may take to arrive, what a
// connection that has not logged in may cost before it does, and how many view pages a login holds.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dvr {

// One place for the values, so that the socket, the login page and the server agree on them.
struct WebSocketLimits {
    // A message's fragments must all have arrived this long (ms) after its first frame's header;
    // otherwise the connection is dropped. Holds for every connection.
    static constexpr std::int64_t messageDeadlineMs = 30000;

    // Before a login (the login page). A login submission is a few hundred bytes, and a person
    // typing sends a handful of messages a second.
    // The largest message, assembled and inflated; a larger one drops the connection (bytes).
    static constexpr std::uint32_t maxMessageBytesBeforeLogin = 16384;
    // Frames read at most (messages, their fragments and control frames): a burst of this many, then
    // this many a second; a client sending more waits.
    static constexpr std::uint32_t frameBurstBeforeLogin = 20;
    static constexpr std::uint32_t framesPerSecondBeforeLogin = 10;
    // A client held back by that budget this long (ms) without a pause that lets the budget fill
    // again is dropped: a person never keeps it empty, and a flood costs at most this much work.
    static constexpr std::int64_t heldBackLimitMs = 30000;
    // Login pages open at once, in total and from one address. A newcomer beyond either bound closes
    // the oldest one (of its address, or of all), so that a client that logs in promptly gets in.
    static constexpr std::size_t maxPagesBeforeLogin = 64;
    static constexpr std::size_t maxPagesBeforeLoginPerAddress = 16;
    // A login page is closed this long (ms) after it opened.
    static constexpr std::int64_t loginDeadlineMs = 300000;

    // After a login: the live view pages ("/webview") one login holds open at once (a user; without
    // accounts, an address). Each page builds a view with a playback camera and two threads per
    // camera; a further page is refused before it opens (503 with a text saying why).
    static constexpr std::size_t maxViewPagesPerLogin = 32;
};

} // namespace dvr
