// The SQL functions of local connections.
#include "database/sql_functions.h"

#include "database/database_rights.h"
#include "database/plate_comparison.h"
#include "runtime/login_state.h"

#include <boost/optional/optional.hpp>
#include <sqlite3.h>

#include <optional>
#include <string>

namespace {

using dvr::DatabaseRights;

std::optional<DatabaseRights::LoginUserView> currentUser()
{
    return dvr::service<DatabaseRights>().currentUser();
}

bool isSystemLogin()
{
    return dvr::LoginState::current().forceAdminMode;
}

// The argument as UTF-8 text; none for NULL and for bytes that are not UTF-8.
boost::optional<dvr::UString> textArgument(sqlite3_value* value)
{
    if (sqlite3_value_type(value) == SQLITE_NULL)
        return boost::none;
    // The text call comes before the byte count because it may convert the value to UTF-8, and the
    // count must describe the converted text.
    auto const* const bytes = reinterpret_cast<char const*>(sqlite3_value_text(value));
    int const length = sqlite3_value_bytes(value);
    // The explicit length keeps zero bytes inside the text, which a plain C string would cut off.
    return dvr::UString::tryFromUTF8(std::string(bytes != nullptr ? bytes : "", static_cast<std::size_t>(length)));
}

// SQLite calls these on the thread running the statement; nothing may throw out of them.
template <typename Body> void guarded(sqlite3_context* context, Body body)
{
    try {
        body();
    } catch (...) {
        // The exception becomes an error of the running statement; -1 lets SQLite measure the
        // message itself.
        sqlite3_result_error(context, "internal error in an SQL function", -1);
    }
}

void voreltUser(sqlite3_context* context, int, sqlite3_value**)
{
    guarded(context, [&] {
        if (auto const user = currentUser()) {
            std::string const& name = user->name.getUTF8();
            // SQLITE_TRANSIENT makes SQLite copy the name at once, since the user it belongs to
            // ends with this block.
            sqlite3_result_text(context, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_result_null(context);
        }
    });
}

void hasRowAccess(sqlite3_context* context, int, sqlite3_value** arguments)
{
    guarded(context, [&] {
        if (dvr::databaseLoginHasRights(dvr::US("c_plate_super"))) {
            sqlite3_result_int(context, 1);
            return;
        }
        auto const user = currentUser();
        // Tested before the NULL creator, so without a user even rows that name no creator are
        // denied.
        if (!user) {
            sqlite3_result_int(context, 0);
            return;
        }
        if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
            sqlite3_result_int(context, 1);
            return;
        }
        auto const* const creator = reinterpret_cast<char const*>(sqlite3_value_text(arguments[0]));
        int const length = sqlite3_value_bytes(arguments[0]);
        std::string const& name = user->name.getUTF8();
        // Equal lengths are required first, then equal bytes: letter case counts, and a creator
        // that merely begins with the user's name does not match.
        bool const same = creator != nullptr && static_cast<std::size_t>(length) == name.size() &&
                          name.compare(0, name.size(), creator, static_cast<std::size_t>(length)) == 0;
        sqlite3_result_int(context, same ? 1 : 0);
    });
}

void exceedsMaxPermitDuration(sqlite3_context* context, int, sqlite3_value** arguments)
{
    guarded(context, [&] {
        // SQLite reads NULL as 0 here, so a NULL begin or end counts as an open one.
        std::int32_t const begin = sqlite3_value_int(arguments[0]);
        std::int32_t const end = sqlite3_value_int(arguments[1]);
        if (isSystemLogin()) {
            sqlite3_result_int(context, 0);
            return;
        }
        auto const user = currentUser();
        if (!user || user->admin) {
            sqlite3_result_int(context, 0);
            return;
        }
        // A missing limit is the opposite of a limit of 0: missing means every permit exceeds, 0
        // means none does.
        if (!user->maxPermitDays) {
            sqlite3_result_int(context, 1);
            return;
        }
        sqlite3_result_int(context, exceedsMaxPermitDuration_impl(begin, end, *user->maxPermitDays));
    });
}

// The tolerance is a template parameter so that each value yields its own plain function, which
// fits ScalarFunction and needs no user data from SQLite.
template <unsigned tolerance> void comparePlates(sqlite3_context* context, int, sqlite3_value** arguments)
{
    guarded(context, [&] {
        auto const a = textArgument(arguments[0]);
        auto const b = textArgument(arguments[1]);
        if (!a || !b) {
            sqlite3_result_null(context);
            return;
        }
        bool const match = dvr::service<dvr::PlateComparison>().plateCompare(*a, *b, tolerance);
        sqlite3_result_int(context, match ? 1 : 0);
    });
}

using ScalarFunction = void (*)(sqlite3_context*, int, sqlite3_value**);

// SQLite refuses a call whose argument count differs from the entry's, so the bodies index their
// arguments without checking how many came.
struct FunctionEntry {
    char const* name;
    int arguments;
    ScalarFunction body;
};

constexpr FunctionEntry functions[] = {
    {"voreltUser", 0, &voreltUser},
    {"hasRowAccess", 1, &hasRowAccess},
    {"exceedsMaxPermitDuration", 2, &exceedsMaxPermitDuration},
    {"plateMatch", 2, &comparePlates<1>},
    {"plateLike", 2, &comparePlates<100>},
};

// Byte comparison without transliteration, for programs without the plate recognition.
class PlateComparisonStandIn final : public dvr::PlateComparison {
public:
    bool plateCompare(dvr::UString const& a, dvr::UString const& b, unsigned tolerance) override
    {
        std::string const& plate = a.getUTF8();
        std::string const& sought = b.getUTF8();
        // The sizes are unsigned, so the smaller is taken from the larger; they count bytes, not
        // characters.
        std::size_t const difference =
            plate.size() > sought.size() ? plate.size() - sought.size() : sought.size() - plate.size();
        // Plate "AB1234" with sought "AB123" differs by 1 and matches at tolerance 1; sought
        // "AB12" differs by 2 and matches only at 100. A sought text longer than the plate is
        // never found in it.
        return difference <= tolerance && plate.find(sought) != std::string::npos;
    }
};

PlateComparisonStandIn s_plateComparisonStandIn;
dvr::ServiceRegistration const s_plateComparisonRegistration = dvr::ServiceRegistration::of<dvr::PlateComparison>();

} // namespace

dvr::PlateComparison& dvr::PlateComparison::standIn()
{
    return s_plateComparisonStandIn;
}

bool registerSqlFunctions(sqlite3* handle)
{
    bool ok = true;
    // The call stands left of "&& ok", so one failure doesn't keep the remaining functions from
    // being registered.
    for (FunctionEntry const& function : functions)
        ok = sqlite3_create_function(handle, function.name, function.arguments, SQLITE_UTF8, nullptr, function.body,
                                     nullptr, nullptr) == SQLITE_OK &&
             ok;
    return ok;
}

int exceedsMaxPermitDuration_impl(std::int32_t begin, std::int32_t end, std::int32_t maxDays)
{
    if (maxDays == 0)
        return 0;
    // With a limit of 1 day, begin 1000 and end 87400 give 86400 seconds, which is allowed; end
    // 87401 exceeds.
    std::int64_t const length = std::int64_t{end} - std::int64_t{begin};
    if (length > std::int64_t{maxDays} * 86400)
        return 1;
    // An end of 0 after a positive begin gives a negative length that passes the test above, so
    // open ends are caught here.
    return begin == 0 || end == 0 ? 1 : 0;
}
