// dvr::WebSessions: the login sessions the web server handed to browsers, which a logout, a password
// change, a removed user or a revoked right ends.
#pragma once

#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

class dvrUser;

namespace dvr {

// One per process (instance()), kept in memory only: a restart ends every session. A login hands the
// browser the cookies "user" (the user's object name) and "hash" (the session's token: 128 random
// bits in 32 lower-case hexadecimal digits); a request proves the user while the token is open for
// that user, the user still exists, still has the password it had at the login and still holds the
// right "c_remote", and the session was used within idleSeconds. A failed check of an existing user
// ends the session, so a password changed back does not revive it. At most maxSessions are open;
// when full, the one used longest ago ends. Any thread; the lock is never held while the user
// manager is asked.
class WebSessions {
public:
    static constexpr std::size_t maxSessions = 4096;
    static constexpr std::int64_t idleSeconds = 7 * 24 * 3600;

    static WebSessions& instance();

    // A new session of the user at the time (s); its token, empty for no user or when the system's
    // random source fails.
    std::string open(dvrSharedObject<dvrUser> const& user, std::int64_t nowSeconds);
    // The user the cookie pair proves at the time (s), or an empty handle; a proof renews the session.
    dvrSharedObject<dvrUser> check(UString const& userId, std::string const& token, std::int64_t nowSeconds);
    // Ends the session of the token (a logout); nothing for a token that is not open.
    void close(std::string const& token);
    std::size_t count() const;
    // Ends every session (tests).
    void clear();

private:
    struct Session {
        UString userId;
        UString password; // the stored (scrambled) password at the login
        std::int64_t lastUsed = 0;
    };

    mutable std::mutex m_lock;
    std::map<std::string, Session> m_sessions; // by token; guarded by m_lock
};

} // namespace dvr
