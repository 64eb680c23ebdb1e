// dvr::LoginThrottle: the growing wait that failed password logins impose on the next attempt from
// the same address and for the same login name.
#pragma once

#include "text/ustring.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace dvr {

// Counts the failed logins of each address and each login name. After n failures in a row the next
// attempt from that address, or for that name, must wait firstWaitMs * 2^(n-1), at most maxWaitMs,
// counted from the last failure; an attempt earlier than that is refused unchecked. A success clears
// the address's and the name's count; a count without a new failure for forgetAfterMs is forgotten.
//
// An attempt is counted as a failure when it is admitted, before its password is checked, and the
// success takes the count back: so attempts made at the same moment (pipelined on one connection,
// or on several) cannot all be checked before the first failure is counted.
//
// Nothing here sleeps: callers ask waitUntil and put the attempt off until then, and ask admit just
// before they check the password; a throttled client holds no thread that others need. Times are ms
// of a monotonic clock the caller passes in (the server passes serverNowMs), so tests move time on
// without sleeping. At most maxEntries addresses and as many names are kept; when a table is full the
// entry whose last failure is the oldest makes room.
//
class LoginThrottle {
public:
    static constexpr std::int64_t firstWaitMs = 250;
    static constexpr std::int64_t maxWaitMs = 30000;
    static constexpr std::int64_t forgetAfterMs = 15 * 60 * 1000;
    static constexpr std::size_t maxEntries = 4096;

    // The time before which an attempt for the name from the address is refused; at most nowMs when
    // it may go ahead now. An empty name or address is not counted.
    std::int64_t waitUntil(UString const& loginName, std::string const& address, std::int64_t nowMs);
    // True when an attempt may be checked now (waitUntil is not later than nowMs); it is then counted
    // as a failure until recordSuccess. False, counting nothing, when it must wait.
    bool admit(UString const& loginName, std::string const& address, std::int64_t nowMs);
    // The admitted attempt succeeded: clears the counts of its name and address.
    void recordSuccess(UString const& loginName, std::string const& address);
    // Forgets every count (tests).
    void clear();

private:
    struct Failures {
        std::uint32_t count = 0;
        std::int64_t lastMs = 0;
    };
    // Keyed by the address text, or by the login name in UTF-8.
    using Table = std::map<std::string, Failures>;

    static std::int64_t untilIn(Table& table, std::string const& key, std::int64_t nowMs);
    static void addFailure(Table& table, std::string const& key, std::int64_t nowMs);

    std::mutex m_lock;
    Table m_byAddress; // guarded by m_lock
    Table m_byName;    // guarded by m_lock
};

} // namespace dvr
