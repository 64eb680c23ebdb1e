// The text type as a value: C-string comparison, appending, joining, streams, numbers, formatting.
#include "text/ustring.h"

#include <wx/strconv.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <istream>
#include <ostream>

namespace dvr {

bool UString::operator==(char const* text) const
{
    return getLegacy() == (text != nullptr ? text : "");
}

bool UString::operator!=(char const* text) const
{
    return !(*this == text);
}

bool UString::startsWith(UString const& prefix) const noexcept
{
    return prefix.m_utf8.size() <= m_utf8.size() && m_utf8.compare(0, prefix.m_utf8.size(), prefix.m_utf8) == 0;
}

bool UString::endsWith(UString const& suffix) const noexcept
{
    return suffix.m_utf8.size() <= m_utf8.size() &&
           m_utf8.compare(m_utf8.size() - suffix.m_utf8.size(), suffix.m_utf8.size(), suffix.m_utf8) == 0;
}

UString& UString::operator+=(UString const& other)
{
    invalidateCache();
    m_utf8 += other.m_utf8;
    return *this;
}

UString& UString::operator+=(char byte)
{
    invalidateCache();
    m_utf8 += byte;
    return *this;
}

UString& UString::append(UString const& other)
{
    return *this += other;
}

UString& UString::append(UString const& source, std::size_t offset, std::size_t count)
{
    invalidateCache();
    m_utf8.append(source.m_utf8, offset, count);
    return *this;
}

UString& UString::append(std::size_t count, char byte)
{
    invalidateCache();
    m_utf8.append(count, byte);
    return *this;
}

UString& UString::operator<<(char byte)
{
    return *this += byte;
}

UString& UString::operator<<(UString const& other)
{
    return *this += other;
}

UString& UString::operator<<(int number)
{
    invalidateCache();
    m_utf8 += std::to_string(number);
    return *this;
}

UString& UString::operator<<(unsigned int number)
{
    invalidateCache();
    m_utf8 += std::to_string(number);
    return *this;
}

UString& UString::operator<<(long number)
{
    invalidateCache();
    m_utf8 += std::to_string(number);
    return *this;
}

UString& UString::operator<<(unsigned long number)
{
    invalidateCache();
    m_utf8 += std::to_string(number);
    return *this;
}

UString& UString::operator<<(long long number)
{
    invalidateCache();
    m_utf8 += std::to_string(number);
    return *this;
}

UString& UString::operator<<(unsigned long long number)
{
    invalidateCache();
    m_utf8 += std::to_string(number);
    return *this;
}

void UString::clear()
{
    invalidateCache();
    m_utf8.clear();
}

UString UString::operator+(UString const& other) const
{
    std::string joined;
    joined.reserve(m_utf8.size() + other.m_utf8.size());
    joined += m_utf8;
    joined += other.m_utf8;
    return fromUTF8(std::move(joined));
}

void UString::format(tinyformat::detail::FormatIterator& iterator)
{
    iterator.finish();
}

UString UString::formatArgument(char const* text)
{
    return fromLegacy(std::string(text != nullptr ? text : ""));
}

UString UString::formatArgument(wxCStrData const& text)
{
    // wxString's constructor from wxCStrData takes the characters from its offset on.
    return fromWX(wxString(text));
}

std::ostream& operator<<(std::ostream& out, UString const& text)
{
    return out << text.getUTF8();
}

std::istream& operator>>(std::istream& in, UString& text)
{
    std::string word;
    if (!(in >> word)) {
        text.clear();
        return in;
    }
    text = UString::fromUTF8(std::move(word));
    return in;
}

std::string boolString(bool value)
{
    return value ? "true" : "false";
}

} // namespace dvr

namespace {

// strtol in base 10, clamped to the range of int (long is wider than int on some platforms).
int readDecimal(char const* text)
{
    long const value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

} // namespace

bool operator==(char const* text, dvr::UString const& string)
{
    return string == text;
}

int atoi(dvr::UString const& text)
{
    return readDecimal(text.getUTF8().c_str());
}

int wxAtoi(dvr::UString const& text)
{
    wxCharBuffer const buffer = text.getWX().mb_str(wxConvLibc);
    return readDecimal(buffer.data() != nullptr ? buffer.data() : "");
}

std::ostream& operator<<(std::ostream& out, std::wstring const& text)
{
    return out << dvr::UString::fromWStr(text);
}
