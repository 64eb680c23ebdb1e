// The login and client state of one recorder protocol connection.
#include "server/connection_session.h"

#include "objects/setting_set.h"
#include "server/server_request.h"
#include "users/user_log.h"

#include <wx/log.h>

#include <utility>

// Tracks who is logged in on a connection, how long it has been without a user, and the one
// key-login challenge awaiting an answer. The login holds its user weakly, so an account that
// disappears counts as logged out. Each challenge is stamped with the server clock when built, and
// takeChallenge measures its age against that stamp.
dvrConnectionSession::Challenge::Challenge(dvr::UString challengeText_, std::string publicKey_,
                                           dvrSharedObject<dvrUser> const& user_)
    : challengeText(std::move(challengeText_)), publicKey(std::move(publicKey_)), user(user_),
      issuedMs(dvr::serverNowMs())
{
}

dvrConnectionSession::dvrConnectionSession(dvr::UString connectionName_, std::int64_t nowMs)
    : connectionName(std::move(connectionName_)), loginWaitStart(nowMs)
{
}

void dvrConnectionSession::setUser(dvrWeakSharedObject<dvr::LoginUser> const& user)
{
    bool const loggedIn = static_cast<bool>(user.get());
    // The wait restarts before the user is cleared; otherwise withoutUserSince could see no user
    // together with the old start time. A logout with nobody logged in leaves the wait running.
    if (!loggedIn && hasUser())
        loginWaitStart.store(dvr::serverNowMs());
    login.user.setVal(user);
    if (loggedIn)
        loggedInOnce.store(true);
    if (loggedIn)
        wxLogMessage("[SERVER] User logged in on %s.", connectionName.getWX());
    else
        wxLogMessage("[SERVER] User logged out on %s.", connectionName.getWX());
}

void dvrConnectionSession::setUser(dvrSharedObject<dvrUser> const& user)
{
    if (user) {
        setUser(dvrWeakSharedObject<dvr::LoginUser>(dvrSharedObject<dvr::LoginUser>(user)));
        dvr::logUserAction(dvr::ActionLoggedIn, dvr::SourceClient, user);
    } else {
        // The account is read before it is cleared below, as the record needs to name it.
        if (dvrSharedObject<dvrUser> const previous = getUser())
            dvr::logUserAction(dvr::ActionLoggedOut, dvr::SourceClient, previous);
        setUser(dvrWeakSharedObject<dvr::LoginUser>());
    }
    bool const temporary = user && user->getSettingSet()->getB(dvr::US("istemporary"));
    temporaryUser = temporary ? user : dvrSharedObject<dvrUser>();
}

void dvrConnectionSession::dropUser()
{
    login.user.setVal(dvrWeakSharedObject<dvr::LoginUser>());
}

bool dvrConnectionSession::hasUser() const
{
    return static_cast<bool>(login.user.getVal().get());
}

dvrSharedObject<dvrUser> dvrConnectionSession::getUser() const
{
    // The weak handle is turned into a strong one first, so the account cannot vanish during the
    // cast. A login user of another type gives an empty handle.
    dvrSharedObject<dvr::LoginUser> const user = login.user.getVal().get();
    return user.dynamicCast<dvrUser>();
}

bool dvrConnectionSession::withoutUserSince(std::int64_t cutoffMs) const
{
    // With a wait begun at 10000, a cutoff of 12000 gives true and one of 9000 gives false.
    return !hasUser() && loginWaitStart.load() <= cutoffMs;
}

void dvrConnectionSession::setChallenge(Challenge const& next)
{
    std::lock_guard guard(challengeLock);
    challenge = next;
}

std::optional<dvrConnectionSession::Challenge> dvrConnectionSession::takeChallenge(std::int64_t maxAgeMs)
{
    std::optional<Challenge> taken;
    {
        std::lock_guard guard(challengeLock);
        // Swapped out under the lock, so of two answers arriving together just one gets the
        // challenge.
        taken.swap(challenge);
    }
    // An expired challenge is already consumed and cannot be retried. With a maximum age of 60000
    // and issue at 5000, it is accepted at 65000 and refused at 65001.
    if (taken && dvr::serverNowMs() - taken->issuedMs > maxAgeMs)
        return std::nullopt;
    return taken;
}

std::optional<dvr::UString> dvrConnectionSession::clientSerial() const
{
    // The serial is copied out under the lock, so the caller's value is unaffected by a later
    // setClientSerial.
    std::lock_guard lock(sessionLock);
    return serial;
}

void dvrConnectionSession::setClientSerial(dvr::UString const& next)
{
    std::lock_guard lock(sessionLock);
    serial = next;
}
