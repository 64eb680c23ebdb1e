// sqlLiteral: integers, texts and date-times as SQL literals.
#include "models/sql_literal.h"

#include "database/db_sql.h"
#include "models/variant.h"

#include <wx/debug.h>

#include <cstdint>
#include <string>

namespace {

// Seconds from 2147483647 on do not fit the 32-bit times that readers of these columns use.
constexpr std::int64_t firstUnwritableSecond = 2147483647;

dvr::UString dateTimeLiteral(wxDateTime const& value)
{
    // Stays -1 on both paths that have no writable time: an invalid value and one out of range.
    std::int64_t seconds = -1;
    if (!value.IsValid()) {
        wxFAIL_MSG("invalid wxDateTime");
    } else {
        std::int64_t const milliseconds = value.GetValue().GetValue();
        // The sign is tested before dividing because integer division truncates towards zero: -500
        // / 1000 is 0 and would pass for 1970. So 1500 ms gives 1, and 2147483647000 ms keeps -1.
        if (milliseconds >= 0 && milliseconds / 1000 < firstUnwritableSecond)
            seconds = milliseconds / 1000;
    }
    return dvr::UString::fromASCII(std::to_string(seconds));
}

} // namespace

dvr::UString sqlLiteral(KVariant const& value)
{
    switch (value.type()) {
    case KVariant::Integer:
        return dvr::UString::fromASCII(std::to_string(value.integer()));
    case KVariant::LongLong:
        return dvr::UString::fromASCII(std::to_string(value.longLong().GetValue()));
    case KVariant::Text: {
        dvr::UString literal = dvr::US("'");
        // The quote is passed both as the character to look for and as the one put before it, so
        // it's becomes 'it''s'.
        literal += dvrDB_sql::sanitize(value.text(), '\'', '\'');
        literal += '\'';
        return literal;
    }
    case KVariant::DateTime:
        return dateTimeLiteral(value.dateTime());
    case KVariant::Boolean:
    case KVariant::Invalid:
        break;
    }
    return dvr::UString();
}
