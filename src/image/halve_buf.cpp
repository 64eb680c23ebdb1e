// The three variants of 2 x 2 averaging and the choice between them.
#include "image/halve_buf.h"

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace {

// The largest sum is 4 * 255 + 2 = 1022, and 1022 >> 2 is 255, so the cast loses nothing. Adding 2
// first rounds halves up: 1, 2, 3 and 4 give (10 + 2) >> 2 = 3 for a mean of 2.5.
inline unsigned char mean4(unsigned a, unsigned b, unsigned c, unsigned d)
{
    return static_cast<unsigned char>((a + b + c + d + 2) >> 2);
}

bool isMultiple(void const* pointer, std::uintptr_t of)
{
    return reinterpret_cast<std::uintptr_t>(pointer) % of == 0;
}

// Every byte of pixels of Step bytes.
template <unsigned Step>
void halveAllBytes(unsigned char const* src, unsigned char* dst, unsigned width, unsigned height, int srcLinesize,
                   int dstLinesize)
{
    for (unsigned y = 0; y < height / 2; ++y) {
        // The cast makes the product signed; in unsigned arithmetic a negative line size would
        // turn into a huge offset.
        unsigned char const* upper = src + static_cast<std::ptrdiff_t>(2 * y) * srcLinesize;
        unsigned char const* lower = upper + srcLinesize;
        unsigned char* out = dst + static_cast<std::ptrdiff_t>(y) * dstLinesize;
        for (unsigned x = 0; x < width / 2; ++x, upper += 2 * Step, lower += 2 * Step, out += Step)
            for (unsigned b = 0; b < Step; ++b)
                out[b] = mean4(upper[b], upper[b + Step], lower[b], lower[b + Step]);
    }
}

} // namespace

void halveBuf_byte(unsigned char const* src, unsigned char* dst, unsigned width, unsigned height, int srcLinesize,
                   int dstLinesize, unsigned step, unsigned component)
{
    // The component offset goes into both start pointers, which then move by whole pixels, so the
    // other bytes of the output stay untouched. With step 4 and component 3, bytes 3 and 7 of both
    // rows are averaged into byte 3.
    if (component < step) {
        for (unsigned y = 0; y < height / 2; ++y) {
            unsigned char const* upper = src + static_cast<std::ptrdiff_t>(2 * y) * srcLinesize + component;
            unsigned char const* lower = upper + srcLinesize;
            unsigned char* out = dst + static_cast<std::ptrdiff_t>(y) * dstLinesize + component;
            for (unsigned x = 0; x < width / 2; ++x, upper += 2 * step, lower += 2 * step, out += step)
                *out = mean4(upper[0], upper[step], lower[0], lower[step]);
        }
        return;
    }
    // A constant step gives the innermost loop a fixed count. The default branch works in 4-byte
    // pixels, so a step outside 1 to 4 must not get here.
    switch (step) {
    case 1:
        halveAllBytes<1>(src, dst, width, height, srcLinesize, dstLinesize);
        break;
    case 2:
        halveAllBytes<2>(src, dst, width, height, srcLinesize, dstLinesize);
        break;
    case 3:
        halveAllBytes<3>(src, dst, width, height, srcLinesize, dstLinesize);
        break;
    default:
        halveAllBytes<4>(src, dst, width, height, srcLinesize, dstLinesize);
        break;
    }
}

void halveBuf_word(unsigned char const* src, unsigned char* dst, unsigned width, unsigned height, int srcLinesize,
                   int dstLinesize)
{
    for (unsigned y = 0; y < height / 2; ++y) {
        unsigned char const* upper = src + static_cast<std::ptrdiff_t>(2 * y) * srcLinesize;
        unsigned char const* lower = upper + srcLinesize;
        unsigned char* out = dst + static_cast<std::ptrdiff_t>(y) * dstLinesize;
        // Four bytes from each row become two output bytes, hence x / 2. Only whole words are
        // handled: a width that is no multiple of 4 would run past the visible row.
        for (unsigned x = 0; x < width; x += 4) {
            std::uint32_t a = 0;
            std::uint32_t c = 0;
            std::memcpy(&a, upper + x, 4);
            std::memcpy(&c, lower + x, 4);
            // Each byte quartered first so that no lane overflows, then the four remainders rounded.
            std::uint32_t const quarters = ((a >> 2) & 0x3f3f3f3fu) + ((c >> 2) & 0x3f3f3f3fu);
            // A byte lane holds at most 63 + 63 = 126 in quarters and 3 + 3 = 6 here, so neither
            // sum carries into its neighbour.
            std::uint32_t const rests = (a & 0x03030303u) + (c & 0x03030303u);
            // Each 16-bit lane: the two bytes' quarters and remainders added.
            std::uint32_t const q = (quarters & 0x00ff00ffu) + ((quarters >> 8) & 0x00ff00ffu);
            std::uint32_t const r = (rests & 0x00ff00ffu) + ((rests >> 8) & 0x00ff00ffu);
            // For 1, 2 above 3, 4 the quarters add up to 1 and the remainders to 6; (6 + 2) >> 2 =
            // 2 makes 3, as in mean4. The mask drops bits shifted down from the upper lane.
            std::uint32_t const sum = q + (((r + 0x00020002u) >> 2) & 0x00ff00ffu);
            std::uint16_t const word = static_cast<std::uint16_t>((sum & 0xffu) | ((sum >> 8) & 0xff00u));
            std::memcpy(out + x / 2, &word, 2);
        }
    }
}

void halveBuf_SSE2(unsigned char const* src, unsigned char* dst, unsigned width, unsigned height, int srcLinesize,
                   int dstLinesize)
{
    __m128i const lowBytes = _mm_set1_epi16(0x00ff);
    __m128i const two = _mm_set1_epi16(2);
    // Rounded up to whole registers: a width of 20 reads 32 bytes per row and writes 16, of which
    // 10 are visible.
    unsigned const rowBytes = (width + 15) / 16 * 16;
    for (unsigned y = 0; y < height / 2; ++y) {
        unsigned char const* upper = src + static_cast<std::ptrdiff_t>(2 * y) * srcLinesize;
        unsigned char const* lower = upper + srcLinesize;
        unsigned char* out = dst + static_cast<std::ptrdiff_t>(y) * dstLinesize;
        for (unsigned x = 0; x < rowBytes; x += 16) {
            // This load faults on an address that is not a multiple of 16, which is why halveBuf
            // tests both src and srcLinesize.
            __m128i const a = _mm_load_si128(reinterpret_cast<__m128i const*>(upper + x));
            __m128i const c = _mm_load_si128(reinterpret_cast<__m128i const*>(lower + x));
            // Even bytes are masked out and odd ones shifted down, so each 16-bit lane adds one 2
            // x 2 block, at most 1022 with the rounding.
            __m128i sum = _mm_add_epi16(_mm_and_si128(a, lowBytes), _mm_srli_epi16(a, 8));
            sum = _mm_add_epi16(sum, _mm_and_si128(c, lowBytes));
            sum = _mm_add_epi16(sum, _mm_srli_epi16(c, 8));
            sum = _mm_srli_epi16(_mm_add_epi16(sum, two), 2);
            // Packing doubles the eight results; only the low half is stored, and this store needs
            // no alignment of dst.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x / 2), _mm_packus_epi16(sum, sum));
        }
    }
}

void halveBuf(unsigned char const* src, unsigned char* dst, unsigned width, unsigned height, int srcLinesize,
              int dstLinesize, unsigned step, unsigned component)
{
    // The processor is asked once, on the first call; initialisation of a local static is
    // thread-safe.
    static bool const avx2 = __builtin_cpu_supports("avx2");
    // With step 1, a component of 1 or more means all bytes. Component 0 selects the same bytes
    // but goes to halveBuf_byte.
    if (avx2 && step == 1 && component >= 1)
        halveBuf_AVX2(src, dst, width, height, srcLinesize, dstLinesize);
    else if (isMultiple(src, 16) && srcLinesize % 16 == 0 && dstLinesize >= static_cast<int>((width + 15) / 16 * 8) &&
        step == 1 && component >= 1)
        halveBuf_SSE2(src, dst, width, height, srcLinesize, dstLinesize);
    else if (isMultiple(src, 8) && isMultiple(dst, 8) && width % 8 == 0 && srcLinesize % 4 == 0 && step == 1 &&
             component >= 1)
        halveBuf_word(src, dst, width, height, srcLinesize, dstLinesize);
    else
        halveBuf_byte(src, dst, width, height, srcLinesize, dstLinesize, step, component);
}
