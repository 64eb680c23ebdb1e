// The less-than predicate for names shown to users: case ignored, digit runs compared as numbers.
#include "text/natural_compare.h"

#include "text/case_tools.h"
#include "text/ustring.h"

#include <wx/string.h>

#include <cstddef>
#include <string>

namespace st {

namespace {

template <typename Value> bool isRunDigit(Value value)
{
    return value >= '0' && value <= '9';
}

// Walks the upper-cased texts a and b, which differ, and tells whether a sorts before b. valueOf gives
// an element's value as the form compares it. A digit run stays open while both sides have digits;
// when one side's run is longer, that number is larger (smaller when negative); runs of equal length
// are compared digit by digit when they end.
template <typename Text, typename ValueOf> bool walkBefore(Text const& a, Text const& b, ValueOf valueOf)
{
    std::size_t const lengthA = a.size();
    std::size_t const lengthB = b.size();
    bool runOpen = false;
    bool negative = false;
    std::size_t runStart = 0;
    std::size_t i = 0;
    for (;;) {
        bool const endA = i >= lengthA;
        bool const endB = i >= lengthB;
        bool const digitA = !endA && isRunDigit(valueOf(a[i]));
        bool const digitB = !endB && isRunDigit(valueOf(b[i]));
        if (runOpen) {
            if (digitA && digitB) {
                ++i;
                continue;
            }
            if (digitA)
                return negative;
            if (digitB)
                return !negative;
            for (std::size_t k = runStart; k < i; ++k) {
                auto const digitLeft = valueOf(a[k]);
                auto const digitRight = valueOf(b[k]);
                if (digitLeft != digitRight)
                    return (digitLeft < digitRight) != negative;
            }
            runOpen = false;
            // Position i is looked at again with no run open.
        }
        if (endB)
            return false;
        if (endA)
            return true;
        if (digitA && digitB) {
            runOpen = true;
            runStart = i;
            negative = i > 0 && valueOf(a[i - 1]) == '-';
            ++i;
            continue;
        }
        auto const valueA = valueOf(a[i]);
        auto const valueB = valueOf(b[i]);
        if (valueA != valueB)
            return valueA < valueB;
        ++i;
    }
}

} // namespace

bool numberAwareComparison(dvr::UString const& left, dvr::UString const& right)
{
    if (left == right)
        return false;
    std::string const a = toUppercase(left).getUTF8();
    std::string const b = toUppercase(right).getUTF8();
    if (a == b)
        return left < right;
    return walkBefore(a, b, [](char c) { return static_cast<int>(static_cast<signed char>(c)); });
}

bool numberAwareComparison(wxString const& left, wxString const& right)
{
    if (left == right)
        return false;
    wxString const a = left.Upper();
    wxString const b = right.Upper();
    if (a == b)
        return left.compare(right) < 0;
    return walkBefore(a, b, [](wxUniChar c) { return c.GetValue(); });
}

} // namespace st
