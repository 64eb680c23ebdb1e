// Cutting pieces out of texts.
#include "text/text_extraction.h"

#include "text/string_tools.h"
#include "text/ustring.h"

#include <wx/arrstr.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/strconv.h>
#include <wx/string.h>
#include <wx/tokenzr.h>

namespace dvr {

// Each function copies a piece, or several, out of a given text and leaves the input as it was.
// The U and S forms of removeTranslationContext convert to wxString, apply the wxString rule and
// convert back, so that rule stands in one place. In the same way splitStdString passes a one-byte
// separator to the vector splitter. readKeyValue does its own line cutting while it reads the file
// in blocks.
wxString fromFirstPercent(wxString const& text)
{
    int const p = text.Find('%');
    return p == wxNOT_FOUND ? wxString() : text.Mid(static_cast<size_t>(p));
}

std::string pickReplyBetween(std::string const& reply, std::string const& startMarker, std::string const& endMarker)
{
    auto const start = reply.find(startMarker);
    if (start == std::string::npos)
        return std::string();
    // The search goes on behind the whole start marker, so equal markers do not match the same
    // bytes: "aXbXc" with "X" twice has start 1, from 2, end 3 and gives "b".
    auto const from = start + startMarker.size();
    auto const end = reply.find(endMarker, from);
    if (end == std::string::npos)
        return std::string();
    return reply.substr(from, end - from);
}

UString readKeyValue(UString const& path, std::string const& key)
{
    wxString const name = path.getWX();
    if (!wxFileExists(name))
        return UString();
    wxFile file;
    if (!file.Open(name, wxFile::read))
        return UString();

    // Looks at one finished line; true when it holds the key, with its value put in value.
    auto const matches = [&key](std::string const& line, std::string& value) {
        auto const colon = line.find(':');
        // Without a colon the count is npos, which compare cuts to the line's length. A key that
        // itself holds ":" matches no line.
        if (line.compare(0, colon, key) != 0)
            return false;
        // The npos test has to come first: npos + 1 wraps to 0 and would give the whole line as
        // the value.
        value = colon == std::string::npos ? std::string() : st::trimLeft(line.substr(colon + 1));
        return true;
    };

    // Kept outside the read loop, so a line that crosses a 4096-byte block border is joined from
    // both blocks.
    std::string line;
    std::string value;
    char block[4096];
    for (;;) {
        ssize_t const count = file.Read(block, sizeof block);
        if (count == wxInvalidOffset)
            return UString();
        if (count == 0)
            break;
        for (ssize_t i = 0; i < count; ++i) {
            char const c = block[i];
            if (c == '\r')
                continue;
            if (c != '\n') {
                line += c;
                continue;
            }
            if (matches(line, value))
                return UString::fromLegacy(value);
            line.clear();
        }
    }
    // The file may end on a line that no line feed ended.
    if (!line.empty() && matches(line, value))
        return UString::fromLegacy(value);
    return UString();
}

wxString removeTranslationContext(wxString const& text)
{
    wxString tail = text.AfterFirst(':');
    if (tail.empty())
        return text;
    // Trimmed only after the empty test, so "key:" comes back whole while "key: " gives the empty
    // text.
    tail.Trim(false);
    return tail;
}

UString removeTranslationContextU(UString const& text)
{
    return UString::fromWX(removeTranslationContext(text.getWX()));
}

std::string removeTranslationContextS(std::string const& text)
{
    // Bytes the locale cannot convert give the empty string, which stays empty.
    wxString const wide(text.data(), wxConvLibc, text.size());
    wxCharBuffer const bytes = removeTranslationContext(wide).mb_str(wxConvLibc);
    if (bytes.data() == nullptr)
        return std::string();
    return std::string(bytes.data(), bytes.length());
}

wxArrayString split(wxString const& text, char separator)
{
    wxArrayString pieces;
    wchar_t wide[2] = {};
    char const narrow[2] = {separator, '\0'};
    // The input is the separator and its NUL, so one converted character fills exactly 2 elements.
    if (wxConvLibc.ToWChar(wide, 2, narrow, 2) != 2 || wide[0] == 0) {
        if (!text.empty())
            pieces.Add(text);
        return pieces;
    }
    // wxTOKEN_DEFAULT picks the mode from the separator: strtok-like for white space, empty pieces
    // kept for others.
    wxStringTokenizer tokenizer(text, wxString(wxUniChar(wide[0])), wxTOKEN_DEFAULT);
    while (tokenizer.HasMoreTokens())
        pieces.Add(tokenizer.GetNextToken());
    return pieces;
}

std::vector<std::string>::iterator split(std::vector<std::string>& output, std::string const& text,
                                         std::string const& separator)
{
    // An empty separator would be found at start each time without moving it on, and the loop
    // would never end.
    if (separator.empty()) {
        output.push_back(text);
        return output.begin();
    }
    std::string::size_type start = 0;
    for (;;) {
        auto const found = text.find(separator, start);
        if (found == std::string::npos) {
            // start can equal the text's size, which substr accepts: "a," arrives with start 2 and
            // adds an empty last piece.
            output.push_back(text.substr(start));
            break;
        }
        output.push_back(text.substr(start, found - start));
        start = found + separator.size();
    }
    // Taken after the last push_back, since growth can invalidate earlier iterators.
    return output.begin();
}

std::vector<std::string> splitStdString(std::string const& text, char separator)
{
    std::vector<std::string> pieces;
    split(pieces, text, std::string(1, separator));
    return pieces;
}

} // namespace dvr
