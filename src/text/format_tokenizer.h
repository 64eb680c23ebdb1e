// Cuts a printf-style format string into the literal texts between its conversions.
#pragma once

#include <wx/string.h>

#include <deque>

namespace dvr {

// The literal texts of a format string, handed out one at a time in order. Conversions are dropped;
// "%%" stands for one "%" in the literal text. Each token is the text in front of a conversion since the
// previous one, trimmed of ASCII white space at both ends; a conversion at the very start adds no token,
// and the text behind the last conversion is a final token when it is not empty before trimming. A
// conversion runs from its "%" to the next conversion letter; one that never closes is dropped with
// everything after it. Positions are wide characters. A plain value for one thread at a time.
class FormatTokenizer
{
public:
    explicit FormatTokenizer(wxString const& format);

    // The front token, removed from the queue; the empty string once the queue is empty.
    wxString getToken();
    // True while at least one token is left.
    bool hasMoreTokens() const;

private:
    std::deque<wxString> tokens_;
};

} // namespace dvr
