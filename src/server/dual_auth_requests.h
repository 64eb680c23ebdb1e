// The two-person authorisation requests: "dualauthorize" grants or ends the authorisation of the
// connection's login, "observedualauthstate" follows it.
#pragma once

#include "runtime/request_handler.h"
#include "runtime/signal.h"
#include "server/server_request.h"
#include "text/ustring.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

// "dualauthorize <parameter string>": "lock" ends the connection's two-person authorisation; "unlock"
// with "usernames=[a][b]" and "passwords=[pa][pb]" (exactly two of each, same order) grants it when the
// two are the designated pair. The work is done once, when the request is made (on the receiver
// thread, whose login is the connection's); every run answers the outcome: "ok", or "error
// description=<percent-encoded text>", with a NUL byte (a run before the outcome is known answers with
// a response of length 0). Texts: "Syntax error" (both or neither key, or
// not two names and two passwords), "Invalid username or password.", "Cannot dual-authorize using the
// same user twice.", "Not a dual-authorizing user.". A connection without a user is never asked for
// credentials: it cannot make this request at all, and the authorizer refuses a login without a user
// before it looks at any account, so the request tells nobody which passwords are right.
//
// Threads: m_lock guards the result, which a remote outcome could write from another thread.
class dvrServerRequest_dualauthorize : public dvrServerRequest {
public:
    dvrServerRequest_dualauthorize(dvrServerThread* connection, std::string const& text);

    void process() override;

    // Stores the outcome: "ok" without an error, else the error form.
    void onAuth(dvr::UString const& source, std::optional<dvr::UString> const& error);

private:
    std::mutex m_lock;
    std::optional<std::string> m_result; // guarded by m_lock
    dvr::RequestHandle m_outstanding;
};

// "observedualauthstate", sent with a repeat interval: the first run, and each run after the
// connection's two-person authorisation was granted or ended, answers "dualauthorized=1" or
// "dualauthorized=0" (no NUL byte); other runs answer with a response of length 0. The grant takes
// effect when "dualauthorize" is made, so the answer to a grant may come before that request's own.
//
// Threads: made on the receiver thread, whose login state's flag it follows (every grant and end of
// the connection's authorisation is made there, by "dualauthorize"); the change arrives on the
// changing thread and only sets the mark, which runs take.
class dvrServerRequest_observedualauthstate : public dvrServerRequest {
public:
    dvrServerRequest_observedualauthstate(dvrServerThread* connection, std::string const& text);
    ~dvrServerRequest_observedualauthstate() override;

    void process() override;

private:
    void onDualAuthorized() { m_changed = true; }

    std::atomic<bool> m_changed{true};
    dvr::MemberSlot<dvrServerRequest_observedualauthstate> m_slot{
        this, &dvrServerRequest_observedualauthstate::onDualAuthorized};
};
