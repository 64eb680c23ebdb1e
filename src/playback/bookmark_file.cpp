// Bookmark file names and texts.
#include "playback/bookmark_file.h"

#include <boost/optional.hpp>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace dvr::bookmark_file {

namespace {

void appendCodePoint(std::string& out, std::uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

std::uint32_t unit(std::string_view bytes, std::size_t at, std::size_t width, bool bigEndian)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        std::size_t const index = bigEndian ? at + i : at + width - 1 - i;
        value = (value << 8) | static_cast<unsigned char>(bytes[index]);
    }
    return value;
}

// UTF-16 to UTF-8; nothing for a cut unit or an unpaired surrogate. Code points the text type refuses
// are left to its check.
std::optional<std::string> fromUTF16(std::string_view bytes, bool bigEndian)
{
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    for (std::size_t at = 0; at < bytes.size(); at += 2) {
        std::uint32_t c = unit(bytes, at, 2, bigEndian);
        if (c >= 0xdc00 && c <= 0xdfff)
            return std::nullopt;
        if (c >= 0xd800 && c <= 0xdbff) {
            if (at + 2 >= bytes.size())
                return std::nullopt;
            std::uint32_t const low = unit(bytes, at + 2, 2, bigEndian);
            if (low < 0xdc00 || low > 0xdfff)
                return std::nullopt;
            c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
            at += 2;
        }
        appendCodePoint(out, c);
    }
    return out;
}

// UTF-32 to UTF-8; nothing for a cut unit, a surrogate or a value above U+10FFFF.
std::optional<std::string> fromUTF32(std::string_view bytes, bool bigEndian)
{
    if (bytes.size() % 4 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size(); at += 4) {
        std::uint32_t const c = unit(bytes, at, 4, bigEndian);
        if (c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
            return std::nullopt;
        appendCodePoint(out, c);
    }
    return out;
}

std::string fromLatin1(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char const byte : bytes)
        appendCodePoint(out, static_cast<unsigned char>(byte));
    return out;
}

bool startsWith(std::string_view bytes, std::string_view prefix)
{
    return bytes.substr(0, prefix.size()) == prefix;
}

// The body of the file as UTF-8, by its byte-order mark.
std::optional<std::string> toUTF8(std::string_view bytes)
{
    using namespace std::string_view_literals;
    if (startsWith(bytes, "\xef\xbb\xbf"sv))
        return std::string(bytes.substr(3));
    // UTF-32 little-endian first: its mark begins with the UTF-16 little-endian one.
    if (startsWith(bytes, "\xff\xfe\0\0"sv))
        return fromUTF32(bytes.substr(4), false);
    if (startsWith(bytes, "\0\0\xfe\xff"sv))
        return fromUTF32(bytes.substr(4), true);
    if (startsWith(bytes, "\xff\xfe"sv))
        return fromUTF16(bytes.substr(2), false);
    if (startsWith(bytes, "\xfe\xff"sv))
        return fromUTF16(bytes.substr(2), true);
    std::string text(bytes);
    if (UString::tryFromUTF8(text))
        return text;
    return fromLatin1(bytes);
}

// Every line end becomes one line feed; the line end of the last line goes.
std::string joinLines(std::string const& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\r') {
            out += '\n';
            if (at + 1 < text.size() && text[at + 1] == '\n')
                ++at;
        } else {
            out += text[at];
        }
    }
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

} // namespace

long readNumber(std::string const& text)
{
    int const savedErrno = errno;
    long const value = std::strtol(text.c_str(), nullptr, 10);
    errno = savedErrno;
    return value;
}

bool isBookmarkFileName(std::string_view name)
{
    return !name.empty() && name.front() != '.' && name.size() >= sc_extension.size() &&
           name.substr(name.size() - sc_extension.size()) == sc_extension;
}

dvrTime timeFromName(std::string_view name)
{
    std::size_t const underscore = name.find('_');
    long const secs = readNumber(std::string(name.substr(0, underscore)));
    long ms = 0;
    if (underscore != std::string_view::npos) {
        std::string_view const rest = name.substr(underscore + 1);
        ms = readNumber(std::string(rest.substr(0, rest.find('.'))));
    }
    return dvrTime(static_cast<std::int32_t>(secs), static_cast<std::uint16_t>(ms));
}

std::string nameOf(UString const& textForm)
{
    return textForm.getUTF8() + std::string(sc_extension);
}

std::optional<UString> decodeText(std::string_view bytes)
{
    std::optional<std::string> const text = toUTF8(bytes);
    if (!text)
        return std::nullopt;
    boost::optional<UString> result = UString::tryFromUTF8(joinLines(*text));
    if (!result)
        return std::nullopt;
    return std::move(*result);
}

std::string encodeText(UString const& description)
{
    std::string text = description.getUTF8();
    // A text that begins with the byte-order mark's character keeps it: the reader takes a leading
    // mark for the file's and drops the next as any text does, so two go in front.
    if (text.rfind("\xef\xbb\xbf", 0) == 0)
        text.insert(0, "\xef\xbb\xbf\xef\xbb\xbf");
    return text + '\n';
}

} // namespace dvr::bookmark_file
