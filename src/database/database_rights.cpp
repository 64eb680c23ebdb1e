// The database's rights question: its stand-in, its row and the system flag's pass.
#include "database/database_rights.h"

#include "runtime/login_state.h"

namespace dvr {

namespace {

class DatabaseRightsStandIn final : public DatabaseRights {
public:
    bool hasRights(UString const&) override { return false; }
    bool isGodMode() override { return false; }
    std::optional<LoginUserView> currentUser() override { return std::nullopt; }
};

DatabaseRightsStandIn s_databaseRightsStandIn;
ServiceRegistration const s_databaseRightsRegistration = ServiceRegistration::of<DatabaseRights>();

} // namespace

DatabaseRights& DatabaseRights::standIn()
{
    return s_databaseRightsStandIn;
}

bool databaseLoginHasRights(UString const& right)
{
    return LoginState::current().forceAdminMode || service<DatabaseRights>().hasRights(right);
}

} // namespace dvr
