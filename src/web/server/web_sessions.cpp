// The web server's login sessions: handed out, checked, renewed and ended.
#include "web/server/web_sessions.h"

#include "users/abstract_user_manager.h"
#include "users/directory.h"
#include "users/user.h"
#include "web/server/web_authentication.h"
#include "web/server/web_server_services.h"

#include <algorithm>

namespace dvr {

namespace {

// 32 hexadecimal digits: 128 random bits.
constexpr std::size_t s_tokenDigits = 32;

} // namespace

// The function-local static is built on the first call, and the language makes that safe when
// several threads call at once.
WebSessions& WebSessions::instance()
{
    static WebSessions sessions;
    return sessions;
}

std::string WebSessions::open(dvrSharedObject<dvrUser> const& user, std::int64_t nowSeconds)
{
    if (!user)
        return std::string();
    // Drawn before the lock is taken. An empty token means the random source failed, and returning
    // then keeps a session from being stored under the empty key.
    std::string const token = randomText("0123456789abcdef", s_tokenDigits);
    if (token.empty())
        return std::string();
    Session session{user->getName(), user->getPassword(), nowSeconds};
    std::lock_guard lock(m_lock);
    // At 4096 entries a linear scan finds the smallest lastUsed. Removing it leaves 4095, so the
    // insertion below brings the map back to the limit.
    if (m_sessions.size() >= maxSessions) {
        auto const oldest = std::min_element(m_sessions.begin(), m_sessions.end(), [](auto const& a, auto const& b) {
            return a.second.lastUsed < b.second.lastUsed;
        });
        m_sessions.erase(oldest);
    }
    m_sessions[token] = std::move(session);
    return token;
}

dvrSharedObject<dvrUser> WebSessions::check(UString const& userId, std::string const& token, std::int64_t nowSeconds)
{
    // A copy, so that the stored password can still be compared after the first lock is released.
    Session session;
    {
        std::lock_guard lock(m_lock);
        auto const found = m_sessions.find(token);
        // Compared in constant time only where it matters: the token itself is the map's key, and a
        // lookup by key reveals no more than whether the whole token is open.
        if (found == m_sessions.end())
            return {};
        // A token sent with another user's id proves nobody but leaves the session open for its
        // owner.
        if (!constantTimeEquals(found->second.userId.getUTF8(), userId.getUTF8()))
            return {};
        // With idleSeconds at 604800, a session last used at 1000 still passes at 605800 and ends
        // at 605801.
        if (nowSeconds - found->second.lastUsed > idleSeconds) {
            m_sessions.erase(found);
            return {};
        }
        session = found->second;
    }
    dvrAbstractUserManager* const users = directory().userManager();
    dvrSharedObject<dvrUser> const user = users != nullptr ? users->getUserById(userId) : dvrSharedObject<dvrUser>();
    bool const valid = user && user->getPassword() == session.password && user->canDo(US("c_remote"));
    std::lock_guard lock(m_lock);
    // Looked up again because a logout or an eviction may have removed the entry while the lock
    // was free; the earlier iterator cannot be reused.
    auto const found = m_sessions.find(token);
    if (found == m_sessions.end())
        return {};
    if (!valid) {
        m_sessions.erase(found);
        return {};
    }
    // Two checks may finish out of order, so an earlier time never replaces a later one.
    found->second.lastUsed = std::max(found->second.lastUsed, nowSeconds);
    return user;
}

void WebSessions::close(std::string const& token)
{
    std::lock_guard lock(m_lock);
    m_sessions.erase(token);
}

std::size_t WebSessions::count() const
{
    std::lock_guard lock(m_lock);
    return m_sessions.size();
}

void WebSessions::clear()
{
    std::lock_guard lock(m_lock);
    m_sessions.clear();
}

} // namespace dvr
