// Percent encoding and decoding over one shared table of the bytes that pass unescaped.
#include "basics/url_encoding.h"

#include <array>
#include <cstring>
#include <ostream>

namespace dvr {
namespace {

// True for the 71 byte values that are written as they are. The zero byte is escaped in the table,
// but it never reaches it: both directions stop at the first zero byte.
constexpr std::array<bool, 256> makeUnescapedTable()
{
    std::array<bool, 256> table{};
    for (int c = '0'; c <= '9'; ++c)
        table[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c)
        table[c] = true;
    for (int c = 'a'; c <= 'z'; ++c)
        table[c] = true;
    for (unsigned char c : {'!', '\'', '(', ')', '*', '-', '.', '_'})
        table[c] = true;
    table[0x7F] = true; // DEL passes, although it is a control byte; stored texts rely on it
    return table;
}

constexpr std::array<bool, 256> unescaped = makeUnescapedTable();

constexpr char hexDigits[] = "0123456789abcdef";

void appendEncoded(char const* text, std::string& out)
{
    unsigned char const* p = reinterpret_cast<unsigned char const*>(text);
    while (*p != 0) {
        unsigned char const* run = p;
        while (*p != 0 && unescaped[*p])
            ++p;
        out.append(reinterpret_cast<char const*>(run), static_cast<std::size_t>(p - run));
        if (*p == 0)
            break;
        char const escape[3] = {'%', hexDigits[*p >> 4], hexDigits[*p & 0x0F]};
        out.append(escape, 3);
        ++p;
    }
}

} // namespace

void urlEncode(char const* text, std::ostream& out)
{
    // Written as plain characters, so the stream's base, width and fill are never touched.
    std::string encoded;
    appendEncoded(text, encoded);
    out.write(encoded.data(), static_cast<std::streamsize>(encoded.size()));
}

std::string urlEncode(char const* text)
{
    std::string encoded;
    appendEncoded(text, encoded);
    return encoded;
}

boost::optional<std::string> urlDecode(std::string const& text)
{
    std::size_t const length = std::strlen(text.c_str());
    unsigned char const* const bytes = reinterpret_cast<unsigned char const*>(text.c_str());
    std::string decoded;
    decoded.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char const c = bytes[i];
        if (unescaped[c]) {
            decoded.push_back(static_cast<char>(c));
            continue;
        }
        if (c != '%' || length - i < 3)
            return boost::none;
        int const high = hexDigitValue(bytes[i + 1]);
        int const low = hexDigitValue(bytes[i + 2]);
        if (high < 0 || low < 0)
            return boost::none;
        decoded.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return decoded;
}

int hexDigitValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace dvr
