// Mapping whole planes through a range stretch, sixteen bytes at a time.
#include "image/range_stretch.h"

#include <emmintrin.h>

#include <cstddef>

namespace dvr {

// Maps a plane row by row, sixteen bytes at a time with SSE2 and the rest of each row through
// applyToByte. Both paths do the same fixed-point steps, so a change to apply must be made here as
// well.
void RangeStretch::applyToPlane(std::uint8_t const* source, int sourceLinesize, std::uint8_t* target,
                                int targetLinesize, unsigned width, unsigned height) const
{
    if (source == nullptr || target == nullptr)
        return;
    __m128i const zero = _mm_setzero_si128();
    __m128i const half = _mm_set1_epi16(64);
    __m128i const offsets = _mm_set1_epi16(offset);
    __m128i const factors = _mm_set1_epi16(factor);
    __m128i const biases = _mm_set1_epi16(bias);
    // Bytes widened to 1/128 units with the rounding half, then mapped as apply does.
    auto const map = [&](__m128i bytes) {
        // The largest value is 255 * 128 + 64 = 32704, which still fits a signed 16-bit lane.
        __m128i const v = _mm_add_epi16(_mm_slli_epi16(bytes, 7), half);
        __m128i const product = _mm_mulhi_epi16(_mm_sub_epi16(v, offsets), factors);
        return _mm_srai_epi16(_mm_add_epi16(product, biases), s_shift);
    };
    for (unsigned y = 0; y < height; ++y) {
        std::uint8_t const* from = source + std::ptrdiff_t{sourceLinesize} * y;
        std::uint8_t* to = target + std::ptrdiff_t{targetLinesize} * y;
        unsigned x = 0;
        for (; x + 16 <= width; x += 16) {
            __m128i const bytes = _mm_loadu_si128(reinterpret_cast<__m128i const*>(from + x));
            // Unsigned saturation does the clamping of apply: studio luma takes byte 255 to 278,
            // stored as 255.
            __m128i const mapped =
                _mm_packus_epi16(map(_mm_unpacklo_epi8(bytes, zero)), map(_mm_unpackhi_epi8(bytes, zero)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), mapped);
        }
        // The tail goes byte by byte so that row padding is neither read nor written.
        for (; x < width; ++x)
            to[x] = applyToByte(from[x]);
    }
}

} // namespace dvr
