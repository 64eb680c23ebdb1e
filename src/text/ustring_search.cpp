// The text type's searching, byte access, cutting, replacing, splitting, trimming and case.
#include "text/ustring.h"

namespace dvr {

namespace {

// Exactly the bytes 0x09 to 0x0D and 0x20, whatever the locale: a byte from 0x80 up is never white
// space, so trimming never removes part of a multi-byte character.
bool isTrimmedSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

std::size_t UString::find(UString const& needle, std::size_t offset) const
{
    return m_utf8.find(needle.m_utf8, offset);
}

std::size_t UString::find(char byte, std::size_t offset) const
{
    return m_utf8.find(byte, offset);
}

std::size_t UString::rfind(UString const& needle, std::size_t offset) const
{
    return m_utf8.rfind(needle.m_utf8, offset);
}

std::size_t UString::rfind(char byte, std::size_t offset) const
{
    return m_utf8.rfind(byte, offset);
}

std::size_t UString::find_first_of(char byte) const
{
    return find(byte, 0);
}

std::size_t UString::find_last_of(char byte) const
{
    return rfind(byte, npos);
}

char& UString::at(std::size_t offset)
{
    invalidateCache();
    return m_utf8.at(offset);
}

char const& UString::at(std::size_t offset) const
{
    return m_utf8.at(offset);
}

UString UString::substr(std::size_t offset, std::size_t count) const
{
    return fromUTF8(m_utf8.substr(offset, count));
}

UString UString::beforeFirst(char byte) const
{
    std::size_t const pos = m_utf8.find(byte);
    return pos == npos ? fromUTF8(m_utf8) : fromUTF8(m_utf8.substr(0, pos));
}

UString UString::afterFirst(char byte) const
{
    std::size_t const pos = m_utf8.find(byte);
    return pos == npos ? UString() : fromUTF8(m_utf8.substr(pos + 1));
}

UString UString::beforeLast(char byte) const
{
    std::size_t const pos = m_utf8.rfind(byte);
    return pos == npos ? UString() : fromUTF8(m_utf8.substr(0, pos));
}

UString UString::afterLast(char byte) const
{
    std::size_t const pos = m_utf8.rfind(byte);
    return pos == npos ? fromUTF8(m_utf8) : fromUTF8(m_utf8.substr(pos + 1));
}

UString UString::replace(std::size_t offset, std::size_t count, UString const& text)
{
    invalidateCache();
    m_utf8.replace(offset, count, text.m_utf8);
    return fromUTF8(m_utf8);
}

UString UString::replaceFirstCopy(UString const& what, UString const& with) const
{
    UString copy(*this);
    if (what.empty())
        return copy;
    std::size_t const pos = copy.find(what, 0);
    if (pos != npos)
        copy.replace(pos, what.size(), with);
    return copy;
}

UString UString::replaceAllCopy(UString const& what, UString const& with) const
{
    if (what.empty())
        return *this;
    std::string result;
    std::size_t read = 0;
    for (;;) {
        std::size_t const match = m_utf8.find(what.m_utf8, read);
        if (match == npos) {
            result.append(m_utf8, read, npos);
            break;
        }
        result.append(m_utf8, read, match - read);
        result.append(with.m_utf8);
        read = match + what.m_utf8.size();
    }
    UString joined;
    joined.setUnchecked(std::move(result));
    return joined;
}

std::vector<UString> UString::split(UString const& separator) const
{
    std::vector<UString> pieces;
    if (m_utf8.empty())
        return pieces;
    if (separator.empty()) {
        pieces.push_back(substr(0, npos));
        return pieces;
    }
    std::size_t read = 0;
    for (std::size_t match = m_utf8.find(separator.m_utf8); match != npos;
         match = m_utf8.find(separator.m_utf8, read)) {
        pieces.push_back(substr(read, match - read));
        read = match + separator.m_utf8.size();
    }
    pieces.push_back(substr(read, npos));
    return pieces;
}

std::vector<UString> UString::split(char separator) const
{
    // A byte from 0x80 up is no valid text of its own: the separator comes out empty.
    return split(fromUTF8(std::string(1, separator)));
}

UString UString::trimLeft() const
{
    auto first = m_utf8.begin();
    while (first != m_utf8.end() && isTrimmedSpace(*first))
        ++first;
    UString result(first, m_utf8.end());
    // A piece that starts with a byte-order mark loses it, which can bare white space behind it.
    if (!result.m_utf8.empty() && isTrimmedSpace(result.m_utf8.front()))
        return result.trimLeft();
    return result;
}

UString UString::trimRight() const
{
    auto last = m_utf8.end();
    while (last != m_utf8.begin() && isTrimmedSpace(*(last - 1)))
        --last;
    return UString(m_utf8.begin(), last);
}

UString UString::trim() const
{
    auto first = m_utf8.begin();
    while (first != m_utf8.end() && isTrimmedSpace(*first))
        ++first;
    auto last = m_utf8.end();
    while (last != first && isTrimmedSpace(*(last - 1)))
        --last;
    UString result(first, last);
    // As in trimLeft: a dropped byte-order mark can bare white space behind it.
    if (!result.m_utf8.empty() && isTrimmedSpace(result.m_utf8.front()))
        return result.trim();
    return result;
}

UString UString::lower() const
{
    wxString converted = getWX();
    converted.MakeLower();
    return fromWX(converted);
}

UString UString::upper() const
{
    wxString converted = getWX();
    converted.MakeUpper();
    return fromWX(converted);
}

} // namespace dvr
