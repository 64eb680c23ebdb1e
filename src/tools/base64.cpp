// Base64 encoding and bounded decoding over two constant tables, and the Basic credentials text.
#include "tools/base64.h"

#include <array>
#include <cstdint>

namespace dvr {
namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of each byte of the alphabet, -1 for every other byte.
constexpr std::array<std::int8_t, 256> makeDecodingTable()
{
    std::array<std::int8_t, 256> table{};
    for (auto& entry : table)
        entry = -1;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}

constexpr std::array<std::int8_t, 256> decodingTable = makeDecodingTable();

} // namespace

std::string base64encode(void const* data, unsigned size)
{
    std::string text;
    if (size == 0)
        return text;
    text.reserve((static_cast<std::size_t>(size) + 2) / 3 * 4);
    auto const* bytes = static_cast<unsigned char const*>(data);
    unsigned i = 0;
    for (; size - i >= 3; i += 3) {
        std::uint32_t const group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        char const chars[4] = {alphabet[group >> 18], alphabet[(group >> 12) & 0x3F], alphabet[(group >> 6) & 0x3F],
                               alphabet[group & 0x3F]};
        text.append(chars, 4);
    }
    if (size - i == 1) {
        char const chars[4] = {alphabet[bytes[i] >> 2], alphabet[(bytes[i] & 0x03) << 4], '=', '='};
        text.append(chars, 4);
    } else if (size - i == 2) {
        char const chars[4] = {alphabet[bytes[i] >> 2], alphabet[((bytes[i] & 0x03) << 4) | (bytes[i + 1] >> 4)],
                               alphabet[(bytes[i + 1] & 0x0F) << 2], '='};
        text.append(chars, 4);
    }
    return text;
}

bool base64decode(char const* text, void* out, unsigned outSize, unsigned* outLength)
{
    if (outLength != nullptr)
        *outLength = 0;
    auto* const bytes = static_cast<unsigned char*>(out);
    // `written` counts the complete bytes; bytes[written] may hold the first bits of the next one.
    unsigned written = 0;
    unsigned place = 0; // place of the next character within its group of four
    auto finish = [&](unsigned length) {
        if (outLength != nullptr)
            *outLength = length;
        return true;
    };
    for (auto const* p = reinterpret_cast<unsigned char const*>(text != nullptr ? text : ""); *p != 0 && *p != '=';
         ++p) {
        int const value = decodingTable[*p];
        if (value < 0)
            return false;
        auto const bits = static_cast<unsigned>(value);
        switch (place) {
        case 0:
            if (written >= outSize)
                return finish(outSize);
            bytes[written] = static_cast<unsigned char>(bits << 2);
            break;
        case 1:
            bytes[written] = static_cast<unsigned char>(bytes[written] | (bits >> 4));
            if (++written >= outSize)
                return finish(outSize);
            bytes[written] = static_cast<unsigned char>((bits & 0x0F) << 4);
            break;
        case 2:
            bytes[written] = static_cast<unsigned char>(bytes[written] | (bits >> 2));
            if (++written >= outSize)
                return finish(outSize);
            bytes[written] = static_cast<unsigned char>((bits & 0x03) << 6);
            break;
        default:
            bytes[written] = static_cast<unsigned char>(bytes[written] | bits);
            ++written;
            break;
        }
        place = (place + 1) % 4;
    }
    return finish(written);
}

std::string generateAuthString(std::string const& user, std::string const& password)
{
    std::string const credentials = user + ":" + password;
    return base64encode(credentials.data(), static_cast<unsigned>(credentials.size()));
}

} // namespace dvr
