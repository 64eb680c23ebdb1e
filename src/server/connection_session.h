// dvrConnectionSession: who is logged in on one recorder protocol connection, the key-login challenge
// it has sent, and what the client has told it about itself.
#pragma once

#include "runtime/login_state.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"
#include "users/user.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

// The login and client state of one connection, owned by the connection (dvrServerThread). The
// receiver thread (commands), request tasks (login, key login, encoder defaults), the connection
// thread and the server device's accepter (the wait for a login) use it. The login state's cells
// carry their own locks; challengeLock guards the challenge and sessionLock the client's serial
// number; neither is held while another lock is taken. The encoder settings and the marks are atomic.
class dvrConnectionSession {
public:
    // The kinds of the client's input that the connection refuses. Each kind is logged the first time
    // only, so a client that repeats it cannot fill the log.
    enum class Refusal : unsigned { Request = 1, Command = 2, Text = 4, Login = 8 };

    // A key-login challenge sent on this connection: its text, the key text the client presented and
    // the user the key was granted for; issuedMs is its time on the server clock (serverNowMs).
    struct Challenge {
        Challenge(dvr::UString challengeText, std::string publicKey, dvrSharedObject<dvrUser> const& user);
        dvr::UString challengeText;
        std::string publicKey;
        dvrWeakSharedObject<dvrUser> user;
        std::int64_t issuedMs = 0;
    };

    // connectionName names the connection in the log; nowMs starts the wait for a login.
    dvrConnectionSession(dvr::UString connectionName, std::int64_t nowMs);

    // The user of the connection, shared by every thread and task that copied its login state. A
    // logout passes an empty handle. Logs the change at message level.
    void setUser(dvrWeakSharedObject<dvr::LoginUser> const& user);
    // Logs the connection in as user (out for an empty handle), records "Logged in" or "Logged out"
    // from a client for the account, and keeps a temporary (key-only) user alive while it is the
    // connection's user. Logging out a connection nobody is logged in on records nothing.
    void setUser(dvrSharedObject<dvrUser> const& user);
    // Drops the user without a log line or a record: the connection is being refused.
    void dropUser();
    bool hasUser() const;
    // The logged-in account; empty when nobody is logged in or the account is gone.
    dvrSharedObject<dvrUser> getUser() const;
    // Whether nobody is logged in and nobody has been since cutoffMs or earlier (server clock): since
    // the connection was accepted, or since its user was logged out.
    bool withoutUserSince(std::int64_t cutoffMs) const;
    // Whether a user has ever logged in on the connection.
    bool everLoggedIn() const { return loggedInOnce.load(); }
    dvr::LoginState const& loginState() const { return login; }

    // True the first time only for the kind. Any thread.
    bool firstRefusal(Refusal kind)
    {
        auto const bit = static_cast<unsigned>(kind);
        return (refusalsLogged.fetch_or(bit) & bit) == 0;
    }

    // Replaces the connection's challenge (one at a time).
    void setChallenge(Challenge const& challenge);
    // Takes the challenge out: a challenge is answered once. None when none was sent, or when it is
    // older than maxAgeMs on the server clock.
    std::optional<Challenge> takeChallenge(std::int64_t maxAgeMs);

    // The serial number the client gave with "identifyclient"; none until then.
    std::optional<dvr::UString> clientSerial() const;
    void setClientSerial(dvr::UString const& serial);

    // Recompression settings of the live video requests, and the codec type ("setcodec") that live
    // video is recompressed to; 0 (MPEG-4) at start.
    std::atomic<int> keyframeRate{25};
    std::atomic<int> quality{50};
    std::atomic<std::int32_t> serverCodec{0};

private:
    dvr::UString const connectionName;
    dvr::LoginState login;
    // Since when the connection has been without a user (serverNowMs).
    std::atomic<std::int64_t> loginWaitStart;
    std::atomic<unsigned> refusalsLogged{0}; // Refusal bits
    // Set by the first login; the client's entities are removed at the end only after one.
    std::atomic<bool> loggedInOnce{false};
    // FIXME: written without a lock by whichever login request's task logs the connection in; two
    // logins of one connection running at once could race on it.
    dvrSharedObject<dvrUser> temporaryUser;

    mutable std::mutex challengeLock;
    std::optional<Challenge> challenge; // guarded by challengeLock
    mutable std::mutex sessionLock;
    std::optional<dvr::UString> serial; // guarded by sessionLock
};
