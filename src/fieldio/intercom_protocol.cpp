// The intercom's login helpers.
#include "fieldio/intercom_protocol.h"

#include <array>
#include <string>

namespace dvr {

namespace {

constexpr std::array<std::uint32_t, 8> multipliers = {1, 32, 1024, 32768, 130, 2056, 8320, 4680};

int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The code points of the UTF-8 text (which UString holds valid).
std::u32string codePoints(std::string const& utf8)
{
    std::u32string points;
    for (std::size_t i = 0; i < utf8.size();) {
        auto const lead = static_cast<unsigned char>(utf8[i]);
        int const extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        char32_t point = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra && i + static_cast<std::size_t>(k) < utf8.size(); ++k)
            point = (point << 6) | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
        points.push_back(point);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return points;
}

} // namespace

bool ASCIItoHex(std::uint8_t* out, char const* text, unsigned length)
{
    for (unsigned i = 0; i + 1 < length; i += 2) {
        int const high = digitValue(text[i]);
        int const low = digitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        out[i / 2] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return true;
}

void HexToASCII(char* out, std::uint8_t const* in)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    for (unsigned i = 0; i < 16; ++i) {
        out[2 * i] = digits[in[i] >> 4];
        out[2 * i + 1] = digits[in[i] & 0x0F];
    }
}

void hashIntercomPassword(std::uint8_t out[2], UString const& password)
{
    std::u16string units;
    std::u32string const points = codePoints(password.getUTF8());
    for (std::size_t i = 0; i < points.size() && i < 8; ++i) {
        char32_t const point = points[i];
        if (point > 0xFFFF) {
            units.push_back(static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(point));
        }
    }
    std::uint32_t sum = 0;
    for (std::size_t k = 0; k < units.size() && k < multipliers.size(); ++k)
        sum += static_cast<std::uint32_t>(units[k]) * multipliers[k];
    sum += sum >> 16;
    out[0] = static_cast<std::uint8_t>(sum & 0xFF);
    out[1] = static_cast<std::uint8_t>((sum >> 8) & 0xFF);
}

} // namespace dvr
