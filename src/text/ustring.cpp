// The text type's storage: validation on entry, the setters and factories of each form, the views.
#include "text/ustring.h"

#include "basics/url_encoding.h"
#include "text/utf8.h"

#include <boost/optional.hpp>
#include <wx/strconv.h>

#include <utility>

namespace dvr {

namespace {

// Holds each text as one UTF-8 byte string, m_utf8, with four optional views derived from it. The
// setters of all forms end in doSetUTF8, which validates the bytes and drops the views. A setter
// for another form converts first, calls setUTF8 and stores the given text as its view last,
// because setUTF8 may clear a view stored earlier. The getters build a missing view on first
// request and keep it in a mutable member. The factories run a setter on a fresh string.
constexpr char byteOrderMark[] = "\xEF\xBB\xBF";
constexpr std::size_t byteOrderMarkSize = 3;

// True when a wide text, up to its first NUL, holds a value above U+10FFFF. The framework's
// converters would fail on it too, but only after an assertion, and such values come from outside.
bool hasValueBeyondUnicode(wchar_t const* text)
{
    for (; *text != 0; ++text) {
        // The cast also catches negative values where wchar_t is signed, as they turn into very
        // large unsigned ones.
        if (static_cast<unsigned long>(*text) > 0x10FFFF)
            return true;
    }
    return false;
}

// The UTF-8 encoding of a wide text up to its first NUL by converter, taken as a C string; the empty
// text when it fails.
std::string encodeUTF8(wchar_t const* text, wxMBConv const& converter)
{
    if (hasValueBeyondUnicode(text))
        return std::string();
    wxCharBuffer const buffer = converter.cWC2MB(text);
    return buffer.data() != nullptr ? std::string(buffer.data()) : std::string();
}

// The framework's UTF-8 encoding of text with default options, which encodes strictly.
std::string encodeUTF8(wxString const& text)
{
    return encodeUTF8(text.wc_str(), wxMBConvUTF8());
}

bool isASCII(std::string const& text)
{
    for (char const c : text) {
        // Without the cast a signed char such as 0xC3 would be -61 and pass as 7-bit.
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

} // namespace

UString::UString(UString&& other) noexcept
    : m_utf8(std::move(other.m_utf8)), m_legacy(std::move(other.m_legacy)), m_wx(std::move(other.m_wx)),
      m_wide(std::move(other.m_wide)), m_url(std::move(other.m_url))
{
    // Moving from a std::string leaves its content unspecified, and a moved-from optional still
    // counts as filled, so both are emptied by hand.
    other.m_utf8.clear();
    other.invalidateCache();
}

UString& UString::operator=(UString&& other) noexcept
{
    // Without this test a self-assignment would drop the string's own views in the last step.
    if (this == &other)
        return *this;
    m_utf8.swap(other.m_utf8);
    m_legacy = std::move(other.m_legacy);
    m_wx = std::move(other.m_wx);
    m_wide = std::move(other.m_wide);
    m_url = std::move(other.m_url);
    // other now holds different bytes, while its moved-from optionals still count as filled and
    // would be returned as views of them.
    other.invalidateCache();
    return *this;
}

UString::UString(UString const& source, std::size_t offset, std::size_t count) : m_utf8(source.m_utf8, offset, count)
{
}

// Has to accompany every change of m_utf8, since the getters return a present view without
// checking it against the bytes.
void UString::invalidateCache()
{
    m_legacy.reset();
    m_wx.reset();
    m_wide.reset();
    m_url.reset();
}

// bytes is a string of its own by the time the views are dropped, even if the caller passed one of
// those views.
void UString::setUnchecked(std::string bytes)
{
    invalidateCache();
    m_utf8 = std::move(bytes);
}

template <typename Bytes> bool UString::doSetUTF8(Bytes&& bytes)
{
    // Equal bytes skip validation and leave the views alone; setters that need the views gone must
    // drop them themselves.
    if (bytes == m_utf8)
        return true;
    invalidateCache();
    // Every byte is checked, also behind an embedded NUL, so no unchecked bytes get in that way.
    if (findInvalidUTF8(bytes) != std::string::npos) {
        m_utf8.clear();
        return false;
    }
    // A text shorter than the mark simply compares unequal. EF BB BF 41 is stored as the single
    // byte 41.
    if (bytes.compare(0, byteOrderMarkSize, byteOrderMark) == 0) {
        m_utf8.assign(bytes, byteOrderMarkSize);
        return true;
    }
    // For the const overload Bytes&& collapses to an lvalue reference and the bytes are copied.
    // The choice is made at compile time because swap would not compile on a const string.
    if constexpr (std::is_rvalue_reference_v<Bytes&&> && !std::is_const_v<std::remove_reference_t<Bytes>>)
        m_utf8.swap(bytes);
    else
        m_utf8 = bytes;
    return true;
}

bool UString::setUTF8(std::string const& bytes)
{
    return doSetUTF8(bytes);
}

bool UString::setUTF8(std::string&& bytes)
{
    return doSetUTF8(std::move(bytes));
}

boost::optional<UString> UString::tryFromUTF8(std::string const& bytes)
{
    UString result;
    if (!result.setUTF8(bytes))
        return boost::none;
    return result;
}

boost::optional<UString> UString::tryFromUTF8(std::string&& bytes)
{
    UString result;
    if (!result.setUTF8(std::move(bytes)))
        return boost::none;
    return result;
}

UString UString::fromUTF8(std::string const& bytes)
{
    // Invalid input and empty input look the same in the result; tryFromUTF8 tells them apart.
    return tryFromUTF8(bytes).value_or(UString());
}

UString UString::fromUTF8(std::string&& bytes)
{
    return tryFromUTF8(std::move(bytes)).value_or(UString());
}

// Every byte is tested, also behind an embedded NUL (a NUL is 7-bit), so fromUTF8 never receives
// 8-bit bytes from here.
boost::optional<UString> UString::tryFromASCII(std::string const& text)
{
    if (!isASCII(text))
        return boost::none;
    return fromUTF8(text);
}

boost::optional<UString> UString::tryFromASCII(std::string&& text)
{
    if (!isASCII(text))
        return boost::none;
    return fromUTF8(std::move(text));
}

UString UString::fromASCII(std::string const& text)
{
    return tryFromASCII(text).value_or(UString());
}

UString UString::fromASCII(std::string&& text)
{
    return tryFromASCII(std::move(text)).value_or(UString());
}

template <typename Text> void UString::doSetLegacy(Text&& text)
{
    if (m_legacy && *m_legacy == text)
        return;
    // setUTF8 alone is not enough. After setWX with an unencodable text, m_utf8 is empty but m_wx
    // is filled; setLegacy("") would then meet equal bytes in setUTF8, and the old m_wx would
    // survive.
    invalidateCache();
    // Decoding stops at the first NUL, but the view keeps everything: "ab", NUL, "cd" gives 2
    // UTF-8 bytes and a 5-byte view.
    wxString const decoded(text.c_str(), wxConvLibc);
    setUTF8(encodeUTF8(decoded));
    // text is a named variable here, so the rvalue overload copies as well and leaves its argument
    // intact.
    m_legacy = std::string(text);
}

void UString::setLegacy(std::string const& text)
{
    doSetLegacy(text);
}

void UString::setLegacy(std::string&& text)
{
    doSetLegacy(std::move(text));
}

UString UString::fromLegacy(std::string const& text)
{
    UString result;
    result.setLegacy(text);
    return result;
}

UString UString::fromLegacy(std::string&& text)
{
    UString result;
    result.setLegacy(std::move(text));
    return result;
}

void UString::setWX(wxString const& text)
{
    if (m_wx && m_wx->length() == text.length() && *m_wx == text)
        return;
    invalidateCache();
    setUTF8(encodeUTF8(text));
    m_wx = text;
}

UString UString::fromWX(wxString const& text)
{
    UString result;
    result.setWX(text);
    return result;
}

template <typename Text> void UString::doSetWStr(Text&& text)
{
    if (m_wide && *m_wide == text)
        return;
    invalidateCache();
    setUTF8(encodeUTF8(text.c_str(), wxConvUTF8));
    m_wide = std::wstring(text);
}

void UString::setWStr(std::wstring const& text)
{
    doSetWStr(text);
}

void UString::setWStr(std::wstring&& text)
{
    doSetWStr(std::move(text));
}

UString UString::fromWStr(std::wstring const& text)
{
    UString result;
    result.setWStr(text);
    return result;
}

UString UString::fromWStr(std::wstring&& text)
{
    UString result;
    result.setWStr(std::move(text));
    return result;
}

template <typename Text> bool UString::doSetURL(Text&& encoded)
{
    if (m_url && *m_url == encoded)
        return true;
    invalidateCache();
    boost::optional<std::string> decoded = urlDecode(encoded);
    if (!decoded) {
        // setUTF8 has not run yet on this path, so the former bytes are still there and must be
        // removed.
        clear();
        return false;
    }
    if (!setUTF8(std::move(*decoded)))
        return false;
    // Kept as spelled by the caller, not encoded anew: after "%41" the bytes are "A" and getURL
    // returns "%41".
    m_url = std::string(encoded);
    return true;
}

bool UString::setURL(std::string const& encoded)
{
    return doSetURL(encoded);
}

bool UString::setURL(std::string&& encoded)
{
    return doSetURL(std::move(encoded));
}

boost::optional<UString> UString::tryFromURL(std::string const& encoded)
{
    UString result;
    if (!result.setURL(encoded))
        return boost::none;
    return result;
}

boost::optional<UString> UString::tryFromURL(std::string&& encoded)
{
    UString result;
    if (!result.setURL(std::move(encoded)))
        return boost::none;
    return result;
}

std::string const& UString::getLegacy() const
{
    // A filled optional may hold the empty string, so a conversion that failed is remembered and
    // not tried again at each call.
    if (!m_legacy) {
        wxString const decoded = convertFromUTF8(m_utf8);
        wxCharBuffer const buffer = decoded.mb_str(wxConvLibc);
        m_legacy = buffer.data() != nullptr ? std::string(buffer.data()) : std::string();
    }
    return *m_legacy;
}

wxString const& UString::getWX() const
{
    if (!m_wx)
        m_wx = convertFromUTF8(m_utf8);
    return *m_wx;
}

std::wstring const& UString::getWStr() const
{
    if (!m_wide) {
        wxWCharBuffer const buffer = wxConvUTF8.cMB2WC(m_utf8.c_str());
        // A null buffer means the conversion failed; testing it avoids building a std::wstring
        // from a null pointer.
        m_wide = buffer.data() != nullptr ? std::wstring(buffer.data()) : std::wstring();
    }
    return *m_wide;
}

std::string const& UString::getURL() const
{
    // Runs only when no URL view is present, so a spelling kept by setURL takes precedence until
    // the views are dropped.
    if (!m_url)
        m_url = urlEncode(m_utf8.c_str());
    return *m_url;
}

} // namespace dvr
