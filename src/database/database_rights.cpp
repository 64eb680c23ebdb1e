// The database's rights question: its stand-in, its row and the system flag's pass.
#include "database/database_rights.h"

#include "runtime/login_state.h"

namespace dvr {

namespace {

class StandIn final : public DatabaseRights {
public:
    bool hasRights(UString const&) override { return false; }
};

StandIn s_standIn;
ServiceRegistration const s_registration = ServiceRegistration::of<DatabaseRights>();

} // namespace

DatabaseRights& DatabaseRights::standIn()
{
    return s_standIn;
}

bool databaseLoginHasRights(UString const& right)
{
    return LoginState::current().forceAdminMode || service<DatabaseRights>().hasRights(right);
}

} // namespace dvr
