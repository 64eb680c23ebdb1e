// The text forms of entity property values.
#include "objects/property.h"

#include "tools/string_conversion.h"
#include "tools/time.h"

#include <cstdint>
#include <limits>
#include <sstream>

namespace dvr::property_text {

namespace {

// True when the stream read its value and nothing follows it, white space included.
bool readToEnd(std::istream& in)
{
    return !in.fail() && in.peek() == std::istream::traits_type::eof();
}

} // namespace

UString write(bool value)
{
    return UString(value ? "1" : "0");
}

UString write(int value)
{
    return toUString(value, g_CLocale);
}

UString write(long value)
{
    return toUString(value, g_CLocale);
}

UString write(unsigned int value)
{
    return toUString(value, g_CLocale);
}

UString write(UString const& value)
{
    return value;
}

UString write(dvrTime const& value)
{
    return toUString(value, g_CLocale);
}

UString write(dvrEntityId const& value)
{
    return value.str();
}

bool read(UString const& text, bool& value)
{
    boost::optional<bool> const parsed = tryFromString<bool>(text, g_CLocale);
    if (!parsed)
        return false;
    value = *parsed;
    return true;
}

bool read(UString const& text, int& value)
{
    boost::optional<int> const parsed = tryFromString<int>(text, g_CLocale);
    if (!parsed)
        return false;
    value = *parsed;
    return true;
}

bool read(UString const& text, long& value)
{
    // Stored texts and peers carry 32-bit values: the text must fit an int even where long is wider.
    int narrow = 0;
    if (!read(text, narrow))
        return false;
    value = narrow;
    return true;
}

bool read(UString const& text, unsigned int& value)
{
    // The standard extraction of an unsigned number takes a "-" and wraps (-1 reads as 4294967295),
    // which is the form peers rely on; tryFromString refuses the sign, so read the stream directly.
    std::istringstream in(text.getLegacy());
    in.imbue(g_CLocale);
    unsigned int parsed = 0;
    in >> parsed;
    if (!readToEnd(in))
        return false;
    value = parsed;
    return true;
}

bool read(UString const& text, UString& value)
{
    value = text;
    return true;
}

bool read(UString const& text, dvrTime& value)
{
    boost::optional<std::int64_t> const millis = tryFromString<std::int64_t>(text, g_CLocale);
    if (!millis)
        return false;
    // A count whose seconds leave the 32-bit range cannot be held; refuse it rather than keep a
    // wrapped time.
    std::int64_t const lowest = std::int64_t{std::numeric_limits<std::int32_t>::min()} * 1000;
    std::int64_t const highest = std::int64_t{std::numeric_limits<std::int32_t>::max()} * 1000 + 999;
    if (*millis < lowest || *millis > highest)
        return false;
    value = dvrTime::convertMillis(*millis);
    return true;
}

bool read(UString const& text, dvrEntityId& value)
{
    std::istringstream in(text.getLegacy());
    dvrEntityId parsed;
    in >> parsed;
    if (!readToEnd(in))
        return false;
    value = parsed;
    return true;
}

} // namespace dvr::property_text
