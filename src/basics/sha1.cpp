// SHA-1 as FIPS 180-1 defines it: initial words, eighty steps per block, padding and length.
#include "basics/sha1.h"

#include <cstring>

namespace {

// `n` must lie between 1 and 31: with 0 the right shift would be by 32, which is undefined for a
// 32-bit word. The callers here use 1, 5 and 30.
constexpr std::uint32_t sha1RotateLeft(std::uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// Zeroing that the optimiser keeps although the record is usually dead right afterwards.
void clearRecord(SHA1State* context)
{
    // A plain memset on a record that is not read again may be optimised away; writes through a
    // volatile pointer must be carried out.
    volatile unsigned char* p = reinterpret_cast<volatile unsigned char*>(context);
    for (std::size_t i = 0; i < sizeof(SHA1State); ++i)
        p[i] = 0;
}

} // namespace

extern "C" {

void SHA1Transform(std::uint32_t state[5], unsigned char const block[64])
{
    std::uint32_t w[80];
    // The words are put together by shifts, so neither the host's byte order nor the alignment of
    // `block` matters. The cast comes before the shift because a byte of 0x80 or more shifted by
    // 24 would not fit a signed int.
    for (int i = 0; i < 16; ++i)
        w[i] = std::uint32_t(block[4 * i]) << 24 | std::uint32_t(block[4 * i + 1]) << 16 |
               std::uint32_t(block[4 * i + 2]) << 8 | std::uint32_t(block[4 * i + 3]);
    // Each later word depends on four earlier ones, so the order is fixed: w[16] comes from w[13],
    // w[8], w[2] and w[0].
    for (int i = 16; i < 80; ++i)
        w[i] = sha1RotateLeft(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);

    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int i = 0; i < 80; ++i) {
        std::uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        std::uint32_t const temp = sha1RotateLeft(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = sha1RotateLeft(b, 30);
        b = a;
        a = temp;
    }
    // The result is added to the old chaining values, not stored over them; that links each block
    // to the ones before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

void SHA1Init(SHA1State* context)
{
    context->state[0] = 0x67452301;
    context->state[1] = 0xEFCDAB89;
    context->state[2] = 0x98BADCFE;
    context->state[3] = 0x10325476;
    context->state[4] = 0xC3D2E1F0;
    context->count[0] = 0;
    context->count[1] = 0;
}

void SHA1Update(SHA1State* context, unsigned char const* data, std::uint32_t len)
{
    if (len == 0)
        return;
    // Must be read before the count grows: it is the number of bytes already in the buffer, 0 to
    // 63.
    std::size_t const waiting = (context->count[0] >> 3) & 63;

    std::uint32_t const bits = len << 3;
    context->count[0] += bits;
    // An unsigned sum smaller than its addend has wrapped, so a carry goes to the high word. The
    // three bits that `len << 3` loses are added through `len >> 29`.
    if (context->count[0] < bits)
        ++context->count[1];
    context->count[1] += len >> 29;

    std::size_t left = len;
    if (waiting + left < 64) {
        std::memcpy(context->buffer + waiting, data, left);
        return;
    }
    if (waiting > 0) {
        std::size_t const fill = 64 - waiting;
        std::memcpy(context->buffer + waiting, data, fill);
        SHA1Transform(context->state, context->buffer);
        data += fill;
        left -= fill;
    }
    // Whole blocks are hashed straight from the caller's memory; just the rest is copied to the
    // buffer.
    for (; left >= 64; data += 64, left -= 64)
        SHA1Transform(context->state, data);
    if (left > 0)
        std::memcpy(context->buffer, data, left);
}

void SHA1Final(unsigned char digest[20], SHA1State* context)
{
    // The length is saved before padding, since the padding goes through SHA1Update and raises the
    // count too.
    unsigned char length[8];
    for (int i = 0; i < 8; ++i) // high word first, each most significant byte first
        length[i] = static_cast<unsigned char>(context->count[i < 4 ? 1 : 0] >> ((3 - (i & 3)) * 8));

    unsigned char const marker = 0x80;
    SHA1Update(context, &marker, 1);
    unsigned char const zero = 0;
    // Stops at 56 bytes into a block, leaving 8 for the length. "abc" is 24 bits, 32 with the
    // marker, then 52 zero bytes give 448.
    while ((context->count[0] & 511) != 448)
        SHA1Update(context, &zero, 1);
    SHA1Update(context, length, 8);

    for (int i = 0; i < 20; ++i)
        digest[i] = static_cast<unsigned char>(context->state[i >> 2] >> ((3 - (i & 3)) * 8));
    clearRecord(context);
}

}
