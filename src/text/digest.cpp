// MD5 digests through the RFC 1321 routines of the byte-level tools.
#include "text/digest.h"

#include "basics/md5.h"

#include <cstring>

namespace dvr {

void MD5(unsigned char digest[16], void const* data, unsigned size)
{
    md5_context state;
    md5_init(&state);
    // The routine takes a signed count; a block beyond its range is fed in pieces.
    unsigned char const* bytes = static_cast<unsigned char const*>(data);
    constexpr unsigned piece = 1u << 30;
    while (size > piece) {
        md5_append(&state, bytes, static_cast<int>(piece));
        bytes += piece;
        size -= piece;
    }
    md5_append(&state, bytes, static_cast<int>(size));
    md5_finish(&state, digest);
}

std::string MD5(char const* text)
{
    unsigned char digest[16];
    MD5(digest, text, static_cast<unsigned>(std::strlen(text)));
    return toLowerHex(digest, sizeof digest);
}

std::string toLowerHex(unsigned char const* bytes, std::size_t count)
{
    static char const hexDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        hex += hexDigits[bytes[i] >> 4];
        hex += hexDigits[bytes[i] & 0x0F];
    }
    return hex;
}

} // namespace dvr
