// Hex decoding and bit reversal.
#include "runtime/hex_tools.h"

#include <cstring>

namespace dvr {

namespace {

// The value of one hexadecimal digit in ASCII; 0 for anything else.
unsigned char digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<unsigned char>(c - '0');
    if (c >= 'a' && c <= 'f')
        c = static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned char>(c - 'A' + 10);
    return 0;
}

} // namespace

int hexdecode(char const* text, unsigned char* buffer, unsigned int capacity)
{
    if (text == nullptr)
        return 0;
    std::size_t count = std::strlen(text) / 2;
    std::size_t const limit = capacity & 0x7FFFFFFFu;
    if (count > limit)
        count = limit;
    for (std::size_t i = 0; i < count; ++i)
        buffer[i] = static_cast<unsigned char>(digitValue(text[2 * i]) * 16 + digitValue(text[2 * i + 1]));
    return static_cast<int>(count);
}

unsigned char bitflip(unsigned char b)
{
    unsigned char result = 0;
    for (int k = 0; k < 8; ++k)
        if (b & (1u << (7 - k)))
            result = static_cast<unsigned char>(result | (1u << k));
    return result;
}

} // namespace dvr
