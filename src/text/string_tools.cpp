// Small free tools on byte strings.
#include "text/string_tools.h"

#include "text/ustring.h"

#include <wx/strconv.h>
#include <wx/string.h>

namespace st {

namespace {

// The white space of the trimming tools: tab, line feed, vertical tab, form feed, carriage return, space.
bool isTrimSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

bool startsWith(std::string const& text, std::string const& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool startsWith(dvr::UString const& text, dvr::UString const& prefix)
{
    return startsWith(text.getUTF8(), prefix.getUTF8());
}

bool endsWith(std::string const& text, std::string const& suffix)
{
    // The conversion gives the empty string for bytes the locale cannot convert.
    wxString const wideText(text.data(), wxConvLibc, text.size());
    wxString const wideSuffix(suffix.c_str(), wxConvLibc);
    return wideText.EndsWith(wideSuffix);
}

bool contains(std::string const& text, std::string const& needle)
{
    return text.find(needle) != std::string::npos;
}

bool contains(dvr::UString const& text, dvr::UString const& needle)
{
    return contains(text.getUTF8(), needle.getUTF8());
}

std::string afterFirst(std::string const& text, char separator)
{
    auto const p = text.find(separator);
    return p == std::string::npos ? std::string() : text.substr(p + 1);
}

std::string afterLast(std::string const& text, char separator)
{
    auto const p = text.rfind(separator);
    return p == std::string::npos ? text : text.substr(p + 1);
}

std::string beforeFirst(std::string const& text, char separator)
{
    auto const p = text.find(separator);
    return p == std::string::npos ? text : text.substr(0, p);
}

std::string beforeLast(std::string const& text, char separator)
{
    auto const p = text.rfind(separator);
    return p == std::string::npos ? std::string() : text.substr(0, p);
}

std::string replaceFirst(std::string const& text, std::string const& pattern, std::string const& replacement)
{
    std::string result = text;
    auto const p = result.find(pattern);
    if (p != std::string::npos)
        result.replace(p, pattern.size(), replacement);
    return result;
}

std::string replaceAll(std::string const& text, std::string const& pattern, std::string const& replacement)
{
    if (pattern.empty())
        return text;
    std::string result = text;
    std::string::size_type p = 0;
    while ((p = result.find(pattern, p)) != std::string::npos) {
        result.replace(p, pattern.size(), replacement);
        p += replacement.size();
    }
    return result;
}

std::string trimLeft(std::string const& text)
{
    std::string::size_type first = 0;
    while (first < text.size() && isTrimSpace(text[first]))
        ++first;
    return text.substr(first);
}

std::string trimRight(std::string const& text)
{
    auto end = text.size();
    while (end > 0 && isTrimSpace(text[end - 1]))
        --end;
    return text.substr(0, end);
}

std::string trim(std::string const& text)
{
    return trimRight(trimLeft(text));
}

std::string left(std::string const& text, unsigned int count)
{
    return text.substr(0, count);
}

std::string right(std::string const& text, unsigned int count)
{
    if (count >= text.size())
        return text;
    return text.substr(text.size() - count);
}

std::string remove(std::string const& text, unsigned int position, unsigned int count)
{
    std::string result = text;
    result.erase(position, count); // throws std::out_of_range for a position past the end
    return result;
}

std::string removeLast(std::string const& text, unsigned int count)
{
    if (count >= text.size())
        return std::string();
    return text.substr(0, text.size() - count);
}

} // namespace st
