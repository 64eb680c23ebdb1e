// MD5 as RFC 1321 defines it: initial words, four rounds of sixteen steps, padding and length.
#include "basics/md5.h"

#include <cstring>

namespace {

// Only the first byte is spelled out and the other 63 are zero. md5_finish takes 1 to 64 bytes
// from the front, so the 0x80 marker is always included.
constexpr unsigned char padding[64] = {0x80};

// The sine-derived additive constants T[1..64] of the standard.
constexpr std::uint32_t sineTable[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Indexed by round, then by step modulo 4.
constexpr int shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// n must stay within 1 to 31, since 0 would shift a 32-bit value by 32, which is undefined. The
// shifts table holds 4 to 23.
constexpr std::uint32_t md5RotateLeft(std::uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// One compression step over a 64-byte block read as sixteen little-endian words. The words are
// assembled byte by byte, so the block may lie at any address.
void processBlock(std::uint32_t abcd[4], unsigned char const* block)
{
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = std::uint32_t(block[4 * i]) | std::uint32_t(block[4 * i + 1]) << 8 |
               std::uint32_t(block[4 * i + 2]) << 16 | std::uint32_t(block[4 * i + 3]) << 24;

    std::uint32_t a = abcd[0], b = abcd[1], c = abcd[2], d = abcd[3];
    for (int i = 0; i < 64; ++i) {
        int const round = i / 16;
        std::uint32_t f;
        int k;
        switch (round) {
        case 0:
            f = (b & c) | (~b & d);
            k = i;
            break;
        case 1:
            f = (b & d) | (c & ~d);
            // The full i works here because multiples of 16 vanish: i = 16 gives 81 % 16 = 1, and
            // i = 17 gives 6.
            k = (1 + 5 * i) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            k = (5 + 3 * i) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            k = (7 * i) % 16;
            break;
        }
        // Taken before the words move along, because the next line overwrites a. Unsigned addition
        // wraps modulo 2^32, as the algorithm needs.
        std::uint32_t const sum = a + f + sineTable[i] + x[k];
        a = d;
        d = c;
        c = b;
        b = b + md5RotateLeft(sum, shifts[round][i % 4]);
    }
    abcd[0] += a;
    abcd[1] += b;
    abcd[2] += c;
    abcd[3] += d;
}

} // namespace

extern "C" {

// Call this before the first md5_append. buf can stay unset, because a zero count means no
// buffered bytes are waiting.
md5_context* md5_init(md5_context* state)
{
    state->count[0] = 0;
    state->count[1] = 0;
    state->abcd[0] = 0x67452301;
    state->abcd[1] = 0xefcdab89;
    state->abcd[2] = 0x98badcfe;
    state->abcd[3] = 0x10325476;
    return state;
}

void md5_append(md5_context* state, unsigned char const* data, int nbytes)
{
    if (nbytes <= 0)
        return;
    std::uint32_t const length = static_cast<std::uint32_t>(nbytes);
    // Bytes left in buf by earlier calls, 0 to 63, derived from the bit count. It must be read
    // before the count is raised below.
    std::size_t const waiting = (state->count[0] >> 3) & 63;

    std::uint32_t const bits = length << 3;
    state->count[0] += bits;
    // A sum smaller than what was added means the low word wrapped, so carry one.
    if (state->count[0] < bits)
        ++state->count[1];
    // Adds the three bits that length << 3 dropped: 0x20000000 bytes give bits = 0 and 1 here.
    state->count[1] += length >> 29;

    std::size_t left = length;
    // At exactly 64 the block is processed instead, so buf is never left full between calls.
    if (waiting + left < 64) {
        std::memcpy(state->buf + waiting, data, left);
        return;
    }
    if (waiting > 0) {
        std::size_t const fill = 64 - waiting;
        std::memcpy(state->buf + waiting, data, fill);
        processBlock(state->abcd, state->buf);
        data += fill;
        left -= fill;
    }
    for (; left >= 64; data += 64, left -= 64)
        processBlock(state->abcd, data);
    if (left > 0)
        std::memcpy(state->buf, data, left);
}

void md5_finish(md5_context* state, unsigned char digest[16])
{
    // Saved before padding, because md5_append also counts the padding bytes.
    unsigned char length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = static_cast<unsigned char>(state->count[i >> 2] >> ((i & 3) * 8));
    // Pads to 56 modulo 64, leaving room for the length. With 3 bytes waiting it adds 53; with 56
    // it adds 64, running into another block.
    md5_append(state, padding, static_cast<int>(((55 - (state->count[0] >> 3)) & 63) + 1));
    // These eight bytes complete the last block, so abcd is final afterwards.
    md5_append(state, length, 8);
    for (int i = 0; i < 16; ++i)
        digest[i] = static_cast<unsigned char>(state->abcd[i >> 2] >> ((i & 3) * 8));
}

}
