// dvrConnectionLimits: what a client may make one recorder protocol connection hold.
#pragma once

#include <cstddef>
#include <cstdint>

// What a client may have its connection hold; before a login far less than after. A request beyond
// the count or the text bytes ends the connection, as does a longer request text before login. Before
// login, a request that repeats does so at most once per minIntervalBeforeLoginMs. While the responses
// waiting for the sender hold more than the queued bytes, no further run starts: a client that does
// not read cannot make the server hold more.
struct dvrConnectionLimits {
    // The longest line a client may send: 1 048 573 bytes of text before its line end.
    static constexpr unsigned receiveBufferSize = 1048576;
    // The largest request text a "request" line may announce, in bytes; a larger (or negative) count
    // ends the connection.
    static constexpr std::int64_t maxRequestBytes = 16 * 1024 * 1024;
    static constexpr std::int32_t minIntervalBeforeLoginMs = 1000;

    std::size_t requests;
    std::size_t requestTextBytes;
    std::size_t heldTextBytes;
    std::size_t queuedResponseBytes;
};

namespace dvr {

inline constexpr dvrConnectionLimits limitsBeforeLogin{16, 16 * 1024, 64 * 1024, 1024 * 1024};
inline constexpr dvrConnectionLimits limitsLoggedIn{4096, dvrConnectionLimits::maxRequestBytes, 64 * 1024 * 1024,
                                                    32 * 1024 * 1024};

} // namespace dvr
