// The text type of the whole system: validated UTF-8 bytes with cached views in the other encodings.
#pragma once

#include "tinyformat/tinyformat.h"

#include <boost/optional/optional_fwd.hpp>
#include <wx/string.h>

#include <cstddef>
#include <cstring>
#include <iosfwd>
#include <iterator>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace dvr {

// Text held as UTF-8 bytes that were validated when they were set, handed out in five forms: the
// UTF-8 bytes, 8-bit text in the C library locale's encoding (getLegacy), a wxString (getWX), one
// 32-bit code point per element (getWStr) and percent-encoded text (getURL). The four forms other
// than UTF-8 are views built on first request and kept until the bytes next change; text set in one
// of those forms is kept as that form's view as given.
//
// Every length, offset and position counts bytes of the UTF-8 form; std::string::npos means "not
// found" and, as a count, "to the end". Invalid text never throws: setters report false or nothing,
// factories give the empty string, try-factories an empty optional, and the string is left empty.
// The whole byte string is validated, bytes after an embedded NUL included (NUL itself is a valid
// one-byte character). A leading byte-order mark is dropped wherever bytes become a text, the pieces
// that cutting, splitting and trimming give included (one mark, at the very start); the trims go on
// after a mark they dropped, so what they give never starts with white space. Appending (+=, append, << of a char or a
// UString), the substring constructor, replace and the writable at() take bytes unchecked.
//
// A value type owned by whoever holds it. There is no lock: the const view getters (and lower,
// upper, the C-string comparisons and wxAtoi) build and store views, so one string must not be used
// by two threads at the same time, even only for reading. Separate strings, copies included, are
// independent.
//
// The try-factories return boost::optional; include <boost/optional.hpp> where they are used.
class UString {
public:
    using const_iterator = std::string::const_iterator;
    using const_reverse_iterator = std::string::const_reverse_iterator;
    static constexpr std::size_t npos = std::string::npos;

    // Construction, copying and moving.

    UString() = default;
    UString(UString const& other) = default;
    // The source is left empty, without views.
    UString(UString&& other) noexcept;
    UString& operator=(UString const& other) = default;
    // The two byte strings are exchanged: the source ends holding this string's former bytes, without
    // views; this string takes the source's views.
    UString& operator=(UString&& other) noexcept;
    ~UString() = default;

    // A literal or a fixed buffer, read up to its first NUL (never past N bytes) and set as UTF-8.
    // Invalid UTF-8 leaves the string empty; the check runs when the constructor runs.
    template <std::size_t N>
    UString(char const (&text)[N]) // NOLINT(google-explicit-constructor): literals stand in for strings
    {
        setUTF8(std::string(text, ::strnlen(text, N)));
    }

    // The bytes of a range, validated as setUTF8 does (invalid: empty).
    template <std::input_iterator Iterator> UString(Iterator first, Iterator last)
    {
        setUTF8(std::string(first, last));
    }

    // count bytes of source from offset (fewer when source ends first), copied without validation and
    // without views. Throws std::out_of_range when offset is past the end of source.
    UString(UString const& source, std::size_t offset, std::size_t count);

    // Replaces the text with the array read as UTF-8 up to its first NUL; drops all views.
    template <std::size_t N> UString& operator=(char const (&text)[N])
    {
        return *this = fromUTF8(std::string(text, ::strnlen(text, N)));
    }

    // Setters and factories. Setting text equal to the current bytes (or to the present view of the
    // form being set) changes nothing and keeps the views.

    // False, leaving the string empty, when bytes are not valid UTF-8. The rvalue form exchanges its
    // argument with the former bytes when it stores the bytes as given; otherwise arguments are left
    // unchanged.
    bool setUTF8(std::string const& bytes);
    bool setUTF8(std::string&& bytes);
    static UString fromUTF8(std::string const& bytes);
    static UString fromUTF8(std::string&& bytes);
    static boost::optional<UString> tryFromUTF8(std::string const& bytes);
    static boost::optional<UString> tryFromUTF8(std::string&& bytes);

    // 7-bit text: rejected (empty string, empty optional) when any byte is 0x80 or above.
    static UString fromASCII(std::string const& text);
    static UString fromASCII(std::string&& text);
    static boost::optional<UString> tryFromASCII(std::string const& text);
    static boost::optional<UString> tryFromASCII(std::string&& text);

    // 8-bit text in the C library locale's encoding, read up to its first NUL. Text that does not
    // convert leaves the UTF-8 form empty but is still kept as the 8-bit view.
    void setLegacy(std::string const& text);
    void setLegacy(std::string&& text);
    static UString fromLegacy(std::string const& text);
    static UString fromLegacy(std::string&& text);

    // Text that has no valid UTF-8 form (surrogates, U+FFFE, U+FFFF) leaves the UTF-8 form empty but
    // is still kept as the wxString view.
    void setWX(wxString const& text);
    static UString fromWX(wxString const& text);

    // One code point per element, read up to the first NUL element. Values above U+10FFFF, surrogates,
    // U+FFFE and U+FFFF leave the UTF-8 form empty; the text is still kept as the wide view.
    void setWStr(std::wstring const& text);
    void setWStr(std::wstring&& text);
    static UString fromWStr(std::wstring const& text);
    static UString fromWStr(std::wstring&& text);

    // Percent-encoded text. False, leaving the string empty, when an escape is malformed or the
    // decoded bytes are not valid UTF-8. On success the text is kept, exactly as given, as the URL view.
    bool setURL(std::string const& encoded);
    bool setURL(std::string&& encoded);
    static boost::optional<UString> tryFromURL(std::string const& encoded);
    static boost::optional<UString> tryFromURL(std::string&& encoded);

    // Accessors and views. A view reference stays valid until the string next changes, is assigned
    // or is destroyed.

    std::string const& getUTF8() const { return m_utf8; }
    // The string itself: code hands the result on wherever a UString is expected.
    UString const& c_str() const { return *this; }
    bool empty() const { return m_utf8.empty(); }
    std::size_t size() const { return m_utf8.size(); }
    std::size_t length() const { return m_utf8.size(); }
    void invalidateCache();

    // The text in the C library locale's 8-bit encoding, up to its first NUL; empty when the locale
    // cannot read or write it.
    std::string const& getLegacy() const;
    // The bytes read through the C library locale's converter; empty when it cannot read them.
    wxString const& getWX() const;
    // The code points of the bytes up to the first NUL.
    std::wstring const& getWStr() const;
    // The percent-encoded bytes up to the first NUL.
    std::string const& getURL() const;

    // Searching. Results are byte offsets, npos when nothing is found.

    // The first occurrence at or after offset; an empty needle is found at offset unless it is past
    // the end.
    std::size_t find(UString const& needle, std::size_t offset = 0) const;
    std::size_t find(char byte, std::size_t offset = 0) const;
    // The last occurrence at or before offset; an empty needle is found at min(offset, size()).
    std::size_t rfind(UString const& needle, std::size_t offset = npos) const;
    std::size_t rfind(char byte, std::size_t offset = npos) const;
    // A single byte, not a set of bytes.
    std::size_t find_first_of(char byte) const;
    std::size_t find_last_of(char byte) const;

    // Byte access. Both throw std::out_of_range for offset >= size(). The writable form drops all
    // views first, at every call; a write through it is not validated.
    char& at(std::size_t offset);
    char const& at(std::size_t offset) const;

    // Cutting. Results pass through fromUTF8: a cut inside a character gives the empty string.

    // Throws std::out_of_range when offset > size(); offset == size() gives the empty string.
    UString substr(std::size_t offset, std::size_t count = npos) const;
    // The text before the first byte; all of it when the byte does not occur.
    UString beforeFirst(char byte) const;
    // The text after the first byte; empty when the byte does not occur.
    UString afterFirst(char byte) const;
    // The text before the last byte; empty when the byte does not occur.
    UString beforeLast(char byte) const;
    // The text after the last byte; all of it when the byte does not occur.
    UString afterLast(char byte) const;

    // Replacing.

    // Replaces count bytes from offset by text's bytes in this string, unchecked, and returns
    // fromUTF8 of the new bytes. Throws std::out_of_range, bytes unchanged, when offset > size().
    UString replace(std::size_t offset, std::size_t count, UString const& text);
    // A copy with the first occurrence of what replaced; an unchanged copy (views included) when what
    // is empty or does not occur.
    UString replaceFirstCopy(UString const& what, UString const& with) const;
    // A copy with every occurrence of what, found left to right without overlap in this string,
    // replaced; text brought in by with is not searched again.
    UString replaceAllCopy(UString const& what, UString const& with) const;

    // Splitting: k separators give k + 1 pieces, empty pieces kept; the empty string gives no pieces.
    // An empty separator (also a char from 0x80 up, which is no text of its own) gives one piece.
    std::vector<UString> split(UString const& separator) const;
    std::vector<UString> split(char separator) const;

    // Trimming removes the bytes 0x09 to 0x0D and 0x20; a byte from 0x80 up always stops it.
    UString trimLeft() const;
    UString trimRight() const;
    UString trim() const;
    // Case by character under the current locale, through the wxString view (built and kept here).
    UString lower() const;
    UString upper() const;

    // Comparison. Equality and ordering compare the UTF-8 bytes as unsigned values, shorter prefix
    // first: one length comparison and at most one block comparison, no views, no allocation.

    bool operator==(UString const& other) const noexcept
    {
        return m_utf8.size() == other.m_utf8.size() &&
               std::memcmp(m_utf8.data(), other.m_utf8.data(), m_utf8.size()) == 0;
    }
    bool operator!=(UString const& other) const noexcept { return !(*this == other); }
    bool operator<(UString const& other) const noexcept { return compare(other) < 0; }
    // Negative, zero or positive; only the sign means anything.
    int compare(UString const& other) const noexcept
    {
        std::size_t const common = m_utf8.size() < other.m_utf8.size() ? m_utf8.size() : other.m_utf8.size();
        int const bytes = common == 0 ? 0 : std::memcmp(m_utf8.data(), other.m_utf8.data(), common);
        if (bytes != 0)
            return bytes;
        return m_utf8.size() < other.m_utf8.size() ? -1 : (m_utf8.size() > other.m_utf8.size() ? 1 : 0);
    }
    // Compares the 8-bit locale form (built and kept on first use) with the bytes of text up to its
    // NUL. A null text counts as the empty text.
    bool operator==(char const* text) const;
    bool operator!=(char const* text) const;
    bool startsWith(UString const& prefix) const noexcept;
    bool endsWith(UString const& suffix) const noexcept;

    // Appending: unchecked, views dropped first; each returns this string.

    UString& operator+=(UString const& other);
    UString& operator+=(char byte);
    UString& append(UString const& other);
    // At most count bytes of source from offset. Throws std::out_of_range, bytes unchanged (views
    // already dropped), when offset is past the end of source.
    UString& append(UString const& source, std::size_t offset, std::size_t count);
    UString& append(std::size_t count, char byte);
    UString& operator<<(char byte);
    UString& operator<<(UString const& other);
    // A literal is validated: one that is not UTF-8 appends nothing.
    template <std::size_t N> UString& operator<<(char const (&text)[N])
    {
        return *this += fromUTF8(std::string(text, ::strnlen(text, N)));
    }
    // Decimal text as std::to_string writes it.
    UString& operator<<(int number);
    UString& operator<<(unsigned int number);
    UString& operator<<(long number);
    UString& operator<<(unsigned long number);
    UString& operator<<(long long number);
    UString& operator<<(unsigned long long number);
    void clear();
    // fromUTF8 of both byte strings joined: empty when the join is not valid UTF-8.
    UString operator+(UString const& other) const;

    // Iteration over the bytes. operator[] has no range check; offset size() gives the NUL.

    char const& operator[](std::size_t offset) const { return m_utf8[offset]; }
    const_iterator begin() const { return m_utf8.cbegin(); }
    const_iterator cbegin() const { return m_utf8.cbegin(); }
    const_iterator end() const { return m_utf8.cend(); }
    const_iterator cend() const { return m_utf8.cend(); }
    const_reverse_iterator rbegin() const { return m_utf8.crbegin(); }
    const_reverse_iterator crbegin() const { return m_utf8.crbegin(); }
    const_reverse_iterator rend() const { return m_utf8.crend(); }
    const_reverse_iterator crend() const { return m_utf8.crend(); }

    // printf-style formatting of the arguments by fmt (read up to its first NUL). Text arguments are
    // written as UTF-8 bytes, so widths and precisions count bytes; C strings are read as 8-bit locale
    // text and wxStrings converted first. Never throws: a conversion without an argument ends the
    // output before its "%", an argument without a conversion is appended after the remaining text,
    // and unknown conversions are plain text. A result that is not valid UTF-8 is empty.
    template <typename... Args> static UString format(UString const& fmt, Args const&... args)
    {
        std::ostringstream out;
        // No error handler: a format and arguments that disagree are never reported.
        tinyformat::detail::FormatIterator iterator(out, fmt.getUTF8().c_str(), nullptr);
        format(iterator, args...);
        return fromUTF8(out.str());
    }

private:
    // Hands each argument, adapted to text where it is text, to the iterator.
    static void format(tinyformat::detail::FormatIterator& iterator);
    template <typename T, typename... Rest>
    static void format(tinyformat::detail::FormatIterator& iterator, T const& value, Rest const&... rest)
    {
        if constexpr (std::is_same_v<std::decay_t<T>, char*>) {
            format(iterator, static_cast<char const*>(value), rest...);
        } else {
            iterator.accept(value);
            format(iterator, rest...);
        }
    }
    template <typename... Rest>
    static void format(tinyformat::detail::FormatIterator& iterator, char const* value, Rest const&... rest)
    {
        iterator.accept(formatArgument(value));
        format(iterator, rest...);
    }
    template <typename... Rest>
    static void format(tinyformat::detail::FormatIterator& iterator, wxString const& value, Rest const&... rest)
    {
        iterator.accept(fromWX(value));
        format(iterator, rest...);
    }
    template <typename... Rest>
    static void format(tinyformat::detail::FormatIterator& iterator, wxCStrData const& value, Rest const&... rest)
    {
        iterator.accept(formatArgument(value));
        format(iterator, rest...);
    }
    // A C string read as 8-bit locale text (null: empty); the characters of a wxString from the
    // offset of its wxCStrData on.
    static UString formatArgument(char const* text);
    static UString formatArgument(wxCStrData const& text);

    template <typename Bytes> bool doSetUTF8(Bytes&& bytes);
    template <typename Text> bool doSetURL(Text&& encoded);
    template <typename Text> void doSetLegacy(Text&& text);
    template <typename Text> void doSetWStr(Text&& text);
    // Stores bytes as they are, dropping the views.
    void setUnchecked(std::string bytes);

    std::string m_utf8;
    mutable std::optional<std::string> m_legacy;
    mutable std::optional<wxString> m_wx;
    mutable std::optional<std::wstring> m_wide;
    mutable std::optional<std::string> m_url;
};

// fromASCII of the array read up to its first NUL: empty when it holds a byte of 0x80 or above.
template <std::size_t N> UString US(char const (&text)[N])
{
    return UString::fromASCII(std::string(text, ::strnlen(text, N)));
}

// The literal made a UString (invalid UTF-8: empty), joined with text.
template <std::size_t N> UString operator+(char const (&literal)[N], UString const& text)
{
    return UString(literal) + text;
}

// Writes every byte, NUL included, as one formatted insertion: width (in bytes), fill and
// adjustment apply.
std::ostream& operator<<(std::ostream& out, UString const& text);
// Reads one white-space delimited word as UTF-8 (invalid: the target is left empty, the stream stays
// good). When nothing can be read the target is emptied and the stream fails.
std::istream& operator>>(std::istream& in, UString& text);

// "true" or "false".
std::string boolString(bool value);

} // namespace dvr

// The text compared with a C string, as UString::operator==(char const*).
bool operator==(char const* text, dvr::UString const& string);

// The decimal number at the start of the UTF-8 bytes, as strtol reads it: leading white space and a
// sign allowed, 0 without digits, clamped to the range of int.
int atoi(dvr::UString const& text);
// The same rule applied to the 8-bit locale form of the wxString view (built and kept here).
int wxAtoi(dvr::UString const& text);

// Writes the text, up to its first NUL element, as UTF-8; a text holding a value without a valid UTF-8
// form writes nothing.
std::ostream& operator<<(std::ostream& out, std::wstring const& text);
