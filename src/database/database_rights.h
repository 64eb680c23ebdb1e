// dvr::DatabaseRights: what the SQL layer asks of the core and the users above it about the login of
// the calling thread: its rights, whether any accounts exist, and the user the SQL functions name.
#pragma once

#include "runtime/service.h"
#include "text/ustring.h"

#include <cstdint>
#include <optional>

namespace dvr {

// Implemented by the core (core/services.h) and installed by start-up; every program that opens a
// database with the authorizer installs it, and tests install a fake. Any thread may call it; every
// answer is about the login of the calling thread at the time of the call.
class DatabaseRights {
public:
    static constexpr char serviceName[] = "rights of the database access";
    static constexpr ServiceAbsence absence = ServiceAbsence::Fails;
    // Nobody holds any right, accounts exist, nobody is logged in.
    static DatabaseRights& standIn();

    // The logged-in user as the SQL functions see it.
    struct LoginUserView {
        UString name;   // the user's object name (its UUID, else its legacy name)
        bool admin = false;
        // The longest permit in days the user's group may grant (0: unlimited); none without a group.
        std::optional<std::int32_t> maxPermitDays;
    };

    // Whether the calling thread's login holds the named right ("c_viewuserlog"); false while there
    // is no core. The SQL layer lets the system flag pass before it asks.
    virtual bool hasRights(UString const& right) = 0;

    // True while no user accounts exist, when every check passes.
    virtual bool isGodMode() = 0;

    // The calling thread's user; none when nobody is logged in on it or the account is gone.
    virtual std::optional<LoginUserView> currentUser() = 0;

protected:
    ~DatabaseRights() = default;
};

// Whether the calling thread's login holds the right: the system flag
// (dvr::LoginState::forceAdminMode) passes without asking; otherwise the installed service answers.
bool databaseLoginHasRights(UString const& right);

} // namespace dvr
