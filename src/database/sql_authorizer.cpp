// The authorizer of user statements: the fixed table of tables and rights.
#include "database/sql_authorizer.h"

#include "database/database_rights.h"
#include "database/db_sql.h"
#include "runtime/login_state.h"

#include <sqlite3.h>

#include <array>
#include <cstring>

namespace {

thread_local int t_peerScopes = 0;

struct TableRule {
    char const* pattern;
    char const* right; // null: no right needed
};

constexpr std::array<TableRule, 14> readRules{{
    {"sqlite_subquery_*", nullptr},
    {"Plate*", "c_anpr_read"},
    {"v_Plate*", "c_anpr_read"},
    {"v_Drive*", "c_anpr_read"},
    {"WhoWhat", nullptr},
    {"TextEvent", nullptr},
    {"EventDatumRelation", nullptr},
    {"Datum", "c_rec"},
    {"TimeLookup*", "c_rec"},
    {"UserLog", "c_viewuserlog"},
    {"Object", "c_viewuserlog"},
    {"UserLogTarget", "c_viewuserlog"},
    {"Counter_Value", nullptr},
    {"Counter_Object", nullptr},
}};

// A point-of-sale database holds the feed's registers, receipts and actions and nothing else: a user
// with the point-of-sale right reads them all and writes none.
constexpr std::array<TableRule, 15> posReadRules{{
    {"sqlite_subquery_*", nullptr},
    {"PointOfSaleDevice", "c_pos"},
    {"PointOfSaleDeviceAction", "c_pos"},
    {"Receipt", "c_pos"},
    {"ReceiptCamera", "c_pos"},
    {"ReceiptProduct", "c_pos"},
    {"ReceiptMoneyAction", "c_pos"},
    {"Discount", "c_pos"},
    {"LogAction", "c_pos"},
    {"LogActionCamera", "c_pos"},
    {"MoneyAction", "c_pos"},
    {"MoneyActionCamera", "c_pos"},
    {"PriceInquiryAction", "c_pos"},
    {"PriceInquiryActionCamera", "c_pos"},
    {"SimpleReceiptLine", "c_pos"},
}};

// The marker the hook's user data points at on a point-of-sale database.
constexpr char s_posDatabase = 'p';

constexpr std::array<TableRule, 9> writeRules{{
    {"Plate_AreaStay", "c_plate_areastay"},
    {"Plate_CameraRole", "c_plate_camerarole"},
    {"Plate_DaySchedule", "c_plate_group"},
    {"Plate_WeekSchedule", "c_plate_group"},
    {"Plate_Permit", "c_plate_group"},
    {"Plate_Permit_Object", "c_plate_group"},
    {"Plate_Permit_Object_Relation", "c_plate_group"},
    {"Plate_Vehicle", "c_plate_vehicle"},
    {"Plate_Vehicle_Permit_Relation", "c_plate_vehicle"},
}};

bool hasRight(char const* right)
{
    return right == nullptr || dvr::service<dvr::DatabaseRights>().hasRights(dvr::UString::fromASCII(right));
}

template <std::size_t count> bool mayReadBy(std::array<TableRule, count> const& rules, char const* table)
{
    for (TableRule const& rule : rules)
        if (sqlNameMatches(table, rule.pattern))
            return hasRight(rule.right);
    return false;
}

bool mayRead(char const* table, bool posDatabase)
{
    return posDatabase ? mayReadBy(posReadRules, table) : mayReadBy(readRules, table);
}

bool mayWrite(char const* table, bool deleting, bool posDatabase)
{
    if (posDatabase)
        return false;
    if (deleting && (std::strcmp(table, "Plate_Permit_Object_Relation") == 0 ||
                     std::strcmp(table, "Plate_Vehicle_Permit_Relation") == 0))
        return hasRight("c_plate_group") || hasRight("c_plate_vehicle");
    for (TableRule const& rule : writeRules)
        if (std::strcmp(table, rule.pattern) == 0)
            return hasRight(rule.right);
    return false;
}

// The one trigger of the plate database that changes a table on a user's behalf: after a vehicle's
// permit relation is deleted it deletes the unnamed permit the relation pointed to. It is exempt only
// for exactly that delete; a user who could name a trigger after it gains nothing else by it.
bool isPermitCleanUp(int action, char const* table, char const* database, char const* trigger)
{
    return action == SQLITE_DELETE && std::strcmp(trigger, "clean_vhc_spec_permits") == 0 &&
           std::strcmp(table, "Plate_Permit") == 0 && std::strcmp(database, "plate") == 0;
}

bool isRowAction(int action)
{
    return action == SQLITE_READ || action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE;
}

int decide(int action, char const* first, char const* second, char const* database, char const* trigger,
           bool posDatabase)
{
    // Loading code is never a statement's business; the connection keeps it switched off as well.
    if (action == SQLITE_FUNCTION && sqlite3_stricmp(second, "load_extension") == 0)
        return SQLITE_DENY;
    // Temporary triggers and views would run one user's SQL inside the statements of the next user
    // of a pooled handle: refused to everyone on an authorized connection.
    if (action == SQLITE_CREATE_TEMP_TRIGGER || action == SQLITE_CREATE_TEMP_VIEW)
        return SQLITE_DENY;
    if (dvr::LoginState::current().forceAdminMode)
        return SQLITE_OK;
    // A connection's own temporary tables are free; a pragma named after "temp" would still change the
    // whole handle (foreign keys, for one), so it is not. A peer may not make or drop them either: a
    // temporary table named like an index table would hide that table from every later user of the
    // pooled handle.
    if (std::strcmp(database, "temp") == 0 && action != SQLITE_PRAGMA &&
        (!dvr::PeerStatementScope::active() || isRowAction(action)))
        return SQLITE_OK;
    if (!dvr::PeerStatementScope::active() && dvr::service<dvr::DatabaseRights>().isGodMode())
        return SQLITE_OK;
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_TRANSACTION:
    case SQLITE_FUNCTION:
        return SQLITE_OK;
    case SQLITE_READ:
        return mayRead(first, posDatabase) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        if (mayWrite(first, action == SQLITE_DELETE, posDatabase) ||
            (!posDatabase && isPermitCleanUp(action, first, database, trigger)))
            return SQLITE_OK;
        return SQLITE_DENY;
    default:
        return SQLITE_DENY;
    }
}

} // namespace

dvr::PeerStatementScope::PeerStatementScope()
{
    ++t_peerScopes;
}

dvr::PeerStatementScope::~PeerStatementScope()
{
    --t_peerScopes;
}

bool dvr::PeerStatementScope::active()
{
    return t_peerScopes > 0;
}

bool sqlNameMatches(char const* name, char const* pattern)
{
    // Iterative glob with one back-track point: the last "*" seen.
    char const* star = nullptr;
    char const* resume = nullptr;
    while (*name != '\0') {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || *pattern == *name) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

void* sqliteAuthorizerData(dvrDBPurpose purpose)
{
    return purpose == dvrDBPurpose::Pos ? const_cast<char*>(&s_posDatabase) : nullptr;
}

int sqliteAuthorizer(void* userData, int action, char const* first, char const* second, char const* database,
                     char const* trigger)
{
    try {
        return decide(action, first != nullptr ? first : "", second != nullptr ? second : "",
                      database != nullptr ? database : "", trigger != nullptr ? trigger : "",
                      userData == &s_posDatabase);
    } catch (...) {
        return SQLITE_DENY;
    }
}
