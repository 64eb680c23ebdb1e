// Case conversion, equality without regard to case, and decimal number tests and parsing.
#include "text/case_tools.h"

#include "text/ustring.h"

#include <wx/string.h>

#include <cctype>
#include <cwctype>
#include <locale>
#include <sstream>

namespace st {

dvr::UString toUppercase(dvr::UString const& text)
{
    wxString copy = text.getWX();
    for (wxUniCharRef c : copy) {
        auto const upper = std::towupper(static_cast<wint_t>(wxUniChar(c).GetValue()));
        c = wxUniChar(static_cast<wxUint32>(upper));
    }
    return dvr::UString::fromWX(copy);
}

std::string makeLower(std::string const& text)
{
    std::string result = text;
    for (char& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

bool compareNoCase(std::string const& a, std::string const& b)
{
    return a.size() == b.size() && makeLower(a) == makeLower(b);
}

bool isNumber(std::string const& text)
{
    if (text.empty())
        return false;
    auto const isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (!isDigit(text[0]) && text[0] != '-')
        return false;
    for (size_t i = 1; i < text.size(); ++i)
        if (!isDigit(text[i]))
            return false;
    return true;
}

bool toLong(long* target, std::string const& text)
{
    if (text.empty()) {
        *target = 0;
        return false;
    }
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    long value = 0;
    in >> value; // stores 0 when nothing can be read, the limit of long when out of range
    *target = value;
    return isNumber(text);
}

} // namespace st
