// Single values written as text and read back, always in the "C" locale: settings, console
// parameters, protocol fields and serialised members all go through these.
#pragma once

#include "text/ustring.h"

#include <boost/optional/optional.hpp>

#include <istream>
#include <locale>
#include <sstream>
#include <string>
#include <type_traits>

namespace dvr {

// The "C" locale, built before main and only read afterwards: numbers in it have "." as decimal point
// and no digit grouping, whatever the user's language. Every conversion below is given it.
extern std::locale const g_CLocale;

// The text of value as operator<< writes it into a stream imbued with loc, with the stream's default
// settings (decimal integers, 6 significant digits, no width), converted from the C library locale's
// 8-bit encoding. A UString is returned as it is.
template <typename T>
UString toUString(T const& value, std::locale const& loc = g_CLocale)
{
    if constexpr (std::is_same_v<T, UString>) {
        return value;
    } else {
        std::ostringstream out;
        out.imbue(loc);
        out << value;
        return UString::fromLegacy(out.str());
    }
}

// The bytes of value as operator<< writes them in g_CLocale; a std::string comes back unchanged.
template <typename T>
std::string toString(T const& value)
{
    std::ostringstream out;
    out.imbue(g_CLocale);
    out << value;
    return out.str();
}

// Reads exactly one T from the text's 8-bit locale form with operator>> in a stream imbued with loc.
// Leading white space is skipped; anything after the value, trailing white space too, gives no
// value, and so does a number outside the range of T (a minus sign before an unsigned number
// included). A bool is read as "0" or "1". A UString is returned as it is and a std::string as the
// whole 8-bit locale form, white space included; both always succeed. Never throws or logs.
template <typename T>
boost::optional<T> tryFromString(UString const& text, std::locale const& loc = g_CLocale)
{
    if constexpr (std::is_same_v<T, UString>) {
        return text;
    } else if constexpr (std::is_same_v<T, std::string>) {
        return text.getLegacy();
    } else {
        std::istringstream in(text.getLegacy());
        in.imbue(loc);
        if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool>) {
            // The stream would read "-5" as the unsigned value that -5 wraps to.
            in >> std::ws;
            if (in.peek() == '-')
                return boost::none;
        }
        T value{};
        if (!(in >> value))
            return boost::none;
        if (in.peek() != std::istringstream::traits_type::eof())
            return boost::none;
        return value;
    }
}

} // namespace dvr
