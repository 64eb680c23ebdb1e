// Duration texts of the camera settings.
#include "devices/duration_text.h"

#include <wx/string.h>

#include <limits>

namespace {

// A part present in the text: the whole of it must be a decimal number of 0 or more.
bool readPart(wxString const& part, long* value)
{
    return part.ToLong(value, 10) && *value >= 0;
}

std::int32_t fail(bool* ok)
{
    if (ok != nullptr)
        *ok = false;
    return 0;
}

} // namespace

std::int32_t timeStringToLong(wxString const& text, bool* ok)
{
    if (ok != nullptr)
        *ok = true;
    if (text.Find(' ') != wxNOT_FOUND)
        return fail(ok);
    int const m = text.Find('m');
    int const s = text.Find('s');
    if (s == wxNOT_FOUND) {
        if (m == wxNOT_FOUND || !text.EndsWith("m"))
            return fail(ok);
    } else if (!text.EndsWith("s")) {
        return fail(ok);
    }

    long minutes = 0;
    if (m != wxNOT_FOUND && !readPart(text.Left(static_cast<std::size_t>(m)), &minutes))
        return fail(ok);
    long seconds = 0;
    if (s != wxNOT_FOUND) {
        std::size_t const from = m != wxNOT_FOUND ? static_cast<std::size_t>(m) + 1 : 0;
        std::size_t const to = static_cast<std::size_t>(s);
        wxString const part = to >= from ? text.Mid(from, to - from) : wxString();
        if (!readPart(part, &seconds))
            return fail(ok);
    }
    // Each part fits a long; their sum is checked against the result's range.
    long double const total = static_cast<long double>(minutes) * 60 + static_cast<long double>(seconds);
    if (total > std::numeric_limits<std::int32_t>::max())
        return fail(ok);
    return static_cast<std::int32_t>(total);
}
