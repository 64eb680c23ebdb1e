// halveBuf_AVX2: 2 x 2 averaging of one-byte pixels with 256-bit registers. This file alone is
// compiled for AVX2; halveBuf calls it only where the processor has it.
#include "image/halve_buf.h"

#include <immintrin.h>

#include <cstddef>

void halveBuf_AVX2(unsigned char const* src, unsigned char* dst, unsigned width, unsigned height, int srcLinesize,
                   int dstLinesize)
{
    __m256i const lowBytes = _mm256_set1_epi16(0x00ff);
    __m256i const two = _mm256_set1_epi16(2);
    for (unsigned y = 0; y < height / 2; ++y) {
        unsigned char const* upper = src + static_cast<std::ptrdiff_t>(2 * y) * srcLinesize;
        unsigned char const* lower = upper + srcLinesize;
        unsigned char* out = dst + static_cast<std::ptrdiff_t>(y) * dstLinesize;
        unsigned x = 0;
        for (; x + 32 <= width; x += 32) {
            __m256i const a = _mm256_loadu_si256(reinterpret_cast<__m256i const*>(upper + x));
            __m256i const c = _mm256_loadu_si256(reinterpret_cast<__m256i const*>(lower + x));
            __m256i sum = _mm256_add_epi16(_mm256_and_si256(a, lowBytes), _mm256_srli_epi16(a, 8));
            sum = _mm256_add_epi16(sum, _mm256_and_si256(c, lowBytes));
            sum = _mm256_add_epi16(sum, _mm256_srli_epi16(c, 8));
            sum = _mm256_srli_epi16(_mm256_add_epi16(sum, two), 2);
            // Packing works per 128-bit half: the two halves' eight bytes are put side by side.
            __m256i const packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(sum, sum), 0x08);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x / 2), _mm256_castsi256_si128(packed));
        }
        for (; x + 1 < width; x += 2)
            out[x / 2] = static_cast<unsigned char>((upper[x] + upper[x + 1] + lower[x] + lower[x + 1] + 2) >> 2);
    }
}
