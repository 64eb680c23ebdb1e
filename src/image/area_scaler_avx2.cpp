// The area scaler's steps with 256-bit registers: 16 target rows per band, one per 16-bit lane.
// This file alone is compiled for AVX2; dvrAreaScaler calls it only where the processor has it.
#include "image/area_scaler_avx2.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

namespace dvr::area_avx2 {

namespace {

constexpr unsigned kLanes = 16;
constexpr unsigned kResultShift = 7; // results in 1/128 units, as the narrow form's and the stretches'

__m256i load(std::uint16_t const* at)
{
    return _mm256_loadu_si256(reinterpret_cast<__m256i const*>(at));
}

void store(std::uint16_t* at, __m256i value)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), value);
}

// Within each 128-bit half, eight rows of eight 16-bit values turned into eight columns: afterwards
// v[i] holds, in each half, element i of each former row in row order.
[[gnu::always_inline]] inline void transpose8x8(__m256i v[8])
{
    __m256i const t0 = _mm256_unpacklo_epi16(v[0], v[1]);
    __m256i const t1 = _mm256_unpackhi_epi16(v[0], v[1]);
    __m256i const t2 = _mm256_unpacklo_epi16(v[2], v[3]);
    __m256i const t3 = _mm256_unpackhi_epi16(v[2], v[3]);
    __m256i const t4 = _mm256_unpacklo_epi16(v[4], v[5]);
    __m256i const t5 = _mm256_unpackhi_epi16(v[4], v[5]);
    __m256i const t6 = _mm256_unpacklo_epi16(v[6], v[7]);
    __m256i const t7 = _mm256_unpackhi_epi16(v[6], v[7]);
    __m256i const u0 = _mm256_unpacklo_epi32(t0, t2);
    __m256i const u1 = _mm256_unpackhi_epi32(t0, t2);
    __m256i const u2 = _mm256_unpacklo_epi32(t1, t3);
    __m256i const u3 = _mm256_unpackhi_epi32(t1, t3);
    __m256i const u4 = _mm256_unpacklo_epi32(t4, t6);
    __m256i const u5 = _mm256_unpackhi_epi32(t4, t6);
    __m256i const u6 = _mm256_unpacklo_epi32(t5, t7);
    __m256i const u7 = _mm256_unpackhi_epi32(t5, t7);
    v[0] = _mm256_unpacklo_epi64(u0, u4);
    v[1] = _mm256_unpackhi_epi64(u0, u4);
    v[2] = _mm256_unpacklo_epi64(u1, u5);
    v[3] = _mm256_unpackhi_epi64(u1, u5);
    v[4] = _mm256_unpacklo_epi64(u2, u6);
    v[5] = _mm256_unpackhi_epi64(u2, u6);
    v[6] = _mm256_unpacklo_epi64(u3, u7);
    v[7] = _mm256_unpackhi_epi64(u3, u7);
}

template <unsigned Count>
void combineRowOf(std::uint8_t const* const rows[], std::uint16_t const weights[], unsigned width, std::uint16_t* out)
{
    __m256i lanes[Count];
    for (unsigned k = 0; k < Count; ++k)
        lanes[k] = _mm256_set1_epi16(static_cast<short>(weights[k]));
    unsigned x = 0;
    for (; x + 16 <= width; x += 16) {
        __m256i sum = _mm256_mullo_epi16(
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<__m128i const*>(rows[0] + x))), lanes[0]);
        for (unsigned k = 1; k < Count; ++k)
            sum = _mm256_add_epi16(
                sum,
                _mm256_mullo_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<__m128i const*>(rows[k] + x))),
                                   lanes[k]));
        store(out + x, sum);
    }
    for (; x < width; ++x) {
        unsigned sum = 0;
        for (unsigned k = 0; k < Count; ++k)
            sum += rows[k][x] * unsigned{weights[k]};
        out[x] = static_cast<std::uint16_t>(sum);
    }
}

template <unsigned Count>
void combineColumnsOf(std::uint16_t const* columns, std::uint32_t const* first, std::uint16_t const* weights,
                      unsigned targetWidth, std::uint8_t* target, int targetLinesize, unsigned rows,
                      RangeStretch const& levels)
{
    // Half the unit of the results, so that the shift after the sums rounds.
    __m256i const half = _mm256_set1_epi16(1 << (kResultShift - 1));
    __m256i const offsets = _mm256_set1_epi16(levels.offset);
    __m256i const factors = _mm256_set1_epi16(levels.factor);
    __m256i const biases = _mm256_set1_epi16(levels.bias);
    // Sums in 1/128 units to results below 256 or clamped by the packing, as RangeStretch::apply.
    auto const map = [&](__m256i sums) {
        __m256i const product = _mm256_mulhi_epi16(_mm256_sub_epi16(sums, offsets), factors);
        return _mm256_srai_epi16(_mm256_add_epi16(product, biases), RangeStretch::s_shift);
    };
    for (unsigned x = 0; x < targetWidth; x += 8) {
        unsigned const count = std::min(8u, targetWidth - x);
        __m256i lanes[8];
        for (unsigned c = 0; c < 8; ++c) {
            if (c >= count) {
                lanes[c] = half;
                continue;
            }
            std::uint16_t const* from = columns + std::size_t{first[x + c]} * kLanes;
            std::uint16_t const* weight = weights + std::size_t{x + c} * Count * kLanes;
            __m256i sum = half;
            for (unsigned k = 0; k < Count; ++k)
                sum = _mm256_add_epi16(sum, _mm256_mulhi_epu16(load(from + k * kLanes), load(weight + k * kLanes)));
            lanes[c] = sum;
        }
        // Half by half: rows 0 to 7 in the low halves, 8 to 15 in the high ones.
        transpose8x8(lanes);
        for (unsigned r = 0; r < 8; r += 2) {
            // Per half, two rows' bytes: row r (and r + 8) then row r + 1 (and r + 9).
            __m256i const bytes = _mm256_packus_epi16(map(lanes[r]), map(lanes[r + 1]));
            __m128i const low = _mm256_castsi256_si128(bytes);
            __m128i const high = _mm256_extracti128_si256(bytes, 1);
            if (count == 8 && rows == kLanes) {
                std::uint8_t* const to = target + std::ptrdiff_t{r} * targetLinesize + x;
                _mm_storel_epi64(reinterpret_cast<__m128i*>(to), low);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(to + targetLinesize), _mm_srli_si128(low, 8));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(to + 8 * std::ptrdiff_t{targetLinesize}), high);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(to + 9 * std::ptrdiff_t{targetLinesize}),
                                 _mm_srli_si128(high, 8));
                continue;
            }
            __m128i const eights[4] = {low, _mm_srli_si128(low, 8), high, _mm_srli_si128(high, 8)};
            unsigned const band[4] = {r, r + 1, r + 8, r + 9};
            for (unsigned i = 0; i < 4; ++i) {
                if (band[i] >= rows)
                    continue;
                std::uint8_t* const to = target + std::ptrdiff_t{band[i]} * targetLinesize + x;
                if (count == 8) {
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), eights[i]);
                } else {
                    alignas(16) std::uint8_t last[16];
                    _mm_store_si128(reinterpret_cast<__m128i*>(last), eights[i]);
                    std::memcpy(to, last, count);
                }
            }
        }
    }
}

} // namespace

void combineRow(std::uint8_t const* const rows[], std::uint16_t const weights[], unsigned count, unsigned width,
                std::uint16_t* out)
{
    switch (count) {
    case 1:
        combineRowOf<1>(rows, weights, width, out);
        break;
    case 2:
        combineRowOf<2>(rows, weights, width, out);
        break;
    case 3:
        combineRowOf<3>(rows, weights, width, out);
        break;
    case 4:
        combineRowOf<4>(rows, weights, width, out);
        break;
    default:
        combineRowOf<5>(rows, weights, width, out);
        break;
    }
}

void transposeRows(std::uint16_t const* rows, unsigned paddedWidth, std::uint16_t* columns)
{
    for (unsigned x = 0; x < paddedWidth; x += 16) {
        // Rows 0 to 7 and 8 to 15 of columns x to x + 15, each turned half by half: afterwards
        // upper[i] holds column x + i of rows 0 to 7 in its low half and column x + 8 + i in its high.
        __m256i upper[8];
        __m256i lower[8];
        for (unsigned r = 0; r < 8; ++r) {
            upper[r] = load(rows + std::size_t{r} * paddedWidth + x);
            lower[r] = load(rows + std::size_t{r + 8} * paddedWidth + x);
        }
        transpose8x8(upper);
        transpose8x8(lower);
        for (unsigned i = 0; i < 8; ++i) {
            store(columns + std::size_t{x + i} * kLanes, _mm256_permute2x128_si256(upper[i], lower[i], 0x20));
            store(columns + std::size_t{x + 8 + i} * kLanes, _mm256_permute2x128_si256(upper[i], lower[i], 0x31));
        }
    }
}

void combineColumns(std::uint16_t const* columns, std::uint32_t const* first, std::uint16_t const* weights,
                    unsigned count, unsigned targetWidth, std::uint8_t* target, int targetLinesize, unsigned rows,
                    RangeStretch const& levels)
{
    switch (count) {
    case 1:
        combineColumnsOf<1>(columns, first, weights, targetWidth, target, targetLinesize, rows, levels);
        break;
    case 2:
        combineColumnsOf<2>(columns, first, weights, targetWidth, target, targetLinesize, rows, levels);
        break;
    case 3:
        combineColumnsOf<3>(columns, first, weights, targetWidth, target, targetLinesize, rows, levels);
        break;
    case 4:
        combineColumnsOf<4>(columns, first, weights, targetWidth, target, targetLinesize, rows, levels);
        break;
    default:
        combineColumnsOf<5>(columns, first, weights, targetWidth, target, targetLinesize, rows, levels);
        break;
    }
}

} // namespace dvr::area_avx2
