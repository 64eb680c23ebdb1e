// dvr::DatabaseRights: the rights question that the SQL layer asks of the core above it for the
// tables that need a right.
#pragma once

#include "runtime/service.h"
#include "text/ustring.h"

namespace dvr {

// Implemented by the core (core/services.h) and installed by start-up; every program that opens a
// database with the authorizer installs it, and tests install a fake. Any thread may call it.
class DatabaseRights {
public:
    static constexpr char serviceName[] = "rights of the database access";
    static constexpr ServiceAbsence absence = ServiceAbsence::Fails;
    // Nobody holds any right.
    static DatabaseRights& standIn();

    // Whether the calling thread's login holds the named right ("c_viewuserlog"); false while there
    // is no core. The SQL layer lets the system flag pass before it asks.
    virtual bool hasRights(UString const& right) = 0;

protected:
    ~DatabaseRights() = default;
};

// Whether the calling thread's login holds the right: the system flag
// (dvr::LoginState::forceAdminMode) passes without asking; otherwise the installed service answers.
bool databaseLoginHasRights(UString const& right);

} // namespace dvr
