// Area averaging of one plane: the weight tables of both axes, and the band of eight target rows
// combined from the source rows, turned, combined across columns and turned back.
#include "image/area_scaler.h"

#include "image/area_scaler_avx2.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned kBand = 8;           // target rows of a band in the 128-bit form, one per 16-bit lane
constexpr unsigned kWideBand = 16;      // in the AVX2 form
constexpr unsigned kRowUnit = 256;      // row weights: 8-bit samples times them stay below 65536
constexpr unsigned kColumnUnit = 32768; // column weights: the high half of a product keeps 1/128 units
constexpr unsigned kResultShift = 7;    // 1/256 units times 1/32768 weights, high half: 1/128 units
static_assert(kResultShift == 7, "range stretches take their values in 1/128 units");

// Turns eight rows of eight 16-bit values into eight columns, in place: afterwards v[i] holds
// element i of each former row, in row order.
[[gnu::always_inline]] inline void transpose8x8(__m128i v[8])
{
    __m128i const t0 = _mm_unpacklo_epi16(v[0], v[1]);
    __m128i const t1 = _mm_unpackhi_epi16(v[0], v[1]);
    __m128i const t2 = _mm_unpacklo_epi16(v[2], v[3]);
    __m128i const t3 = _mm_unpackhi_epi16(v[2], v[3]);
    __m128i const t4 = _mm_unpacklo_epi16(v[4], v[5]);
    __m128i const t5 = _mm_unpackhi_epi16(v[4], v[5]);
    __m128i const t6 = _mm_unpacklo_epi16(v[6], v[7]);
    __m128i const t7 = _mm_unpackhi_epi16(v[6], v[7]);
    __m128i const u0 = _mm_unpacklo_epi32(t0, t2);
    __m128i const u1 = _mm_unpackhi_epi32(t0, t2);
    __m128i const u2 = _mm_unpacklo_epi32(t1, t3);
    __m128i const u3 = _mm_unpackhi_epi32(t1, t3);
    __m128i const u4 = _mm_unpacklo_epi32(t4, t6);
    __m128i const u5 = _mm_unpackhi_epi32(t4, t6);
    __m128i const u6 = _mm_unpacklo_epi32(t5, t7);
    __m128i const u7 = _mm_unpackhi_epi32(t5, t7);
    v[0] = _mm_unpacklo_epi64(u0, u4);
    v[1] = _mm_unpackhi_epi64(u0, u4);
    v[2] = _mm_unpacklo_epi64(u1, u5);
    v[3] = _mm_unpackhi_epi64(u1, u5);
    v[4] = _mm_unpacklo_epi64(u2, u6);
    v[5] = _mm_unpackhi_epi64(u2, u6);
    v[6] = _mm_unpacklo_epi64(u3, u7);
    v[7] = _mm_unpackhi_epi64(u3, u7);
}

__m128i load(std::uint16_t const* at)
{
    return _mm_loadu_si128(reinterpret_cast<__m128i const*>(at));
}

void store(std::uint16_t* at, __m128i value)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), value);
}

// One target row: the sum of Count source rows, each byte times its row's weight, for width columns.
template <unsigned Count>
void combineRow(std::uint8_t const* const rows[], std::uint16_t const weights[], unsigned width, std::uint16_t* out)
{
    __m128i const zero = _mm_setzero_si128();
    __m128i lanes[Count];
    for (unsigned k = 0; k < Count; ++k)
        lanes[k] = _mm_set1_epi16(static_cast<short>(weights[k]));
    unsigned x = 0;
    for (; x + 16 <= width; x += 16) {
        __m128i low = zero;
        __m128i high = zero;
        for (unsigned k = 0; k < Count; ++k) {
            __m128i const bytes = _mm_loadu_si128(reinterpret_cast<__m128i const*>(rows[k] + x));
            low = _mm_add_epi16(low, _mm_mullo_epi16(_mm_unpacklo_epi8(bytes, zero), lanes[k]));
            high = _mm_add_epi16(high, _mm_mullo_epi16(_mm_unpackhi_epi8(bytes, zero), lanes[k]));
        }
        store(out + x, low);
        store(out + x + 8, high);
    }
    for (; x < width; ++x) {
        unsigned sum = 0;
        for (unsigned k = 0; k < Count; ++k)
            sum += rows[k][x] * unsigned{weights[k]};
        out[x] = static_cast<std::uint16_t>(sum);
    }
}

} // namespace

dvrAreaScaler::dvrAreaScaler(bool wide) : m_lanes(wide && __builtin_cpu_supports("avx2") ? kWideBand : kBand)
{
}

dvrAreaScaler::Taps dvrAreaScaler::taps(unsigned source, unsigned target, unsigned unit)
{
    // Positions in 1/target source pixels: target pixel i covers [i * source, (i + 1) * source),
    // source pixel s covers [s * target, (s + 1) * target).
    Taps result;
    result.first.resize(target);
    for (unsigned i = 0; i < target; ++i) {
        std::uint64_t const begin = std::uint64_t{i} * source;
        std::uint64_t const end = begin + source;
        result.first[i] = static_cast<std::uint32_t>(begin / target);
        unsigned const last = static_cast<unsigned>((end - 1) / target);
        result.count = std::max(result.count, last - result.first[i] + 1);
    }
    result.weights.assign(std::size_t{target} * result.count, 0);
    for (unsigned i = 0; i < target; ++i) {
        std::uint64_t const begin = std::uint64_t{i} * source;
        std::uint64_t const end = begin + source;
        std::uint16_t* const weights = &result.weights[std::size_t{i} * result.count];
        unsigned sum = 0;
        unsigned largest = 0;
        for (unsigned k = 0; k < result.count; ++k) {
            std::uint64_t const from = std::uint64_t{result.first[i] + k} * target;
            std::uint64_t const overlapBegin = std::max(begin, from);
            std::uint64_t const overlapEnd = std::min(end, from + target);
            if (overlapEnd <= overlapBegin)
                continue;
            weights[k] = static_cast<std::uint16_t>(((overlapEnd - overlapBegin) * unit + source / 2) / source);
            sum += weights[k];
            if (weights[k] > weights[largest])
                largest = k;
        }
        // The rounding's remainder goes to the largest weight, so that a uniform area keeps its value.
        weights[largest] = static_cast<std::uint16_t>(weights[largest] + unit - sum);
    }
    return result;
}

bool dvrAreaScaler::set(unsigned sourceWidth, unsigned sourceHeight, unsigned targetWidth, unsigned targetHeight)
{
    if (isSet() && sourceWidth == m_sourceWidth && sourceHeight == m_sourceHeight && targetWidth == m_targetWidth &&
        targetHeight == m_targetHeight)
        return true;
    m_targetWidth = 0;
    if (targetWidth == 0 || targetHeight == 0 || targetWidth > sourceWidth || targetHeight > sourceHeight ||
        sourceWidth > s_largestRatio * targetWidth || sourceHeight > s_largestRatio * targetHeight)
        return false;
    m_sourceWidth = sourceWidth;
    m_sourceHeight = sourceHeight;
    m_paddedWidth = (sourceWidth + m_lanes - 1) / m_lanes * m_lanes;
    m_rowTaps = taps(sourceHeight, targetHeight, kRowUnit);
    m_columnTaps = taps(sourceWidth, targetWidth, kColumnUnit);
    m_columnWeights.resize(m_columnTaps.weights.size() * m_lanes);
    for (std::size_t i = 0; i < m_columnTaps.weights.size(); ++i)
        std::fill_n(&m_columnWeights[i * m_lanes], m_lanes, m_columnTaps.weights[i]);
    // Columns past the source's last stay 0 in the rows, and so in the turned columns, which the
    // trailing zero weights multiply.
    m_rows.assign(std::size_t{m_paddedWidth} * m_lanes, 0);
    m_columns.assign(std::size_t{m_paddedWidth + m_columnTaps.count} * m_lanes, 0);
    m_targetWidth = targetWidth;
    m_targetHeight = targetHeight;
    return true;
}

void dvrAreaScaler::scale(std::uint8_t const* source, int sourceLinesize, std::uint8_t* target, int targetLinesize,
                          dvr::RangeStretch const& levels)
{
    if (!isSet() || source == nullptr || target == nullptr)
        return;
    for (unsigned firstRow = 0; firstRow < m_targetHeight; firstRow += m_lanes) {
        combineRows(source, sourceLinesize, firstRow);
        if (m_lanes == kWideBand) {
            dvr::area_avx2::transposeRows(m_rows.data(), m_paddedWidth, m_columns.data());
            dvr::area_avx2::combineColumns(m_columns.data(), m_columnTaps.first.data(), m_columnWeights.data(),
                                           m_columnTaps.count, m_targetWidth,
                                           target + std::ptrdiff_t{firstRow} * targetLinesize, targetLinesize,
                                           std::min(m_lanes, m_targetHeight - firstRow), levels);
            continue;
        }
        transposeRows();
        combineColumns(target, targetLinesize, firstRow, levels);
    }
}

// The band's eight target rows as weighted sums of their source rows, into m_rows.
void dvrAreaScaler::combineRows(std::uint8_t const* source, int sourceLinesize, unsigned firstRow)
{
    for (unsigned r = 0; r < m_lanes && firstRow + r < m_targetHeight; ++r) {
        unsigned const row = firstRow + r;
        std::uint8_t const* rows[s_largestRatio + 1] = {};
        std::uint16_t weights[s_largestRatio + 1] = {};
        unsigned count = 0;
        for (unsigned k = 0; k < m_rowTaps.count; ++k) {
            std::uint16_t const weight = m_rowTaps.weights[std::size_t{row} * m_rowTaps.count + k];
            if (weight == 0)
                continue;
            rows[count] = source + std::ptrdiff_t{m_rowTaps.first[row] + k} * sourceLinesize;
            weights[count] = weight;
            ++count;
        }
        std::uint16_t* const out = &m_rows[std::size_t{r} * m_paddedWidth];
        if (m_lanes == kWideBand) {
            dvr::area_avx2::combineRow(rows, weights, count, m_sourceWidth, out);
            continue;
        }
        switch (count) {
        case 1:
            combineRow<1>(rows, weights, m_sourceWidth, out);
            break;
        case 2:
            combineRow<2>(rows, weights, m_sourceWidth, out);
            break;
        case 3:
            combineRow<3>(rows, weights, m_sourceWidth, out);
            break;
        case 4:
            combineRow<4>(rows, weights, m_sourceWidth, out);
            break;
        default:
            combineRow<5>(rows, weights, m_sourceWidth, out);
            break;
        }
    }
}

// m_rows turned eight source columns at a time: m_columns gets, per source column, the band's sums.
void dvrAreaScaler::transposeRows()
{
    for (unsigned x = 0; x < m_paddedWidth; x += 8) {
        __m128i lanes[kBand];
        for (unsigned r = 0; r < kBand; ++r)
            lanes[r] = load(&m_rows[std::size_t{r} * m_paddedWidth + x]);
        transpose8x8(lanes);
        for (unsigned c = 0; c < 8; ++c)
            store(&m_columns[std::size_t{x + c} * kBand], lanes[c]);
    }
}

// Each target column of the band as the weighted sum of its source columns' eight lanes, eight
// target columns at a time, turned back into the band's rows, rounded, mapped through levels and
// written as bytes to the target's visible columns of the band's rows that exist.
void dvrAreaScaler::combineColumns(std::uint8_t* target, int targetLinesize, unsigned firstRow,
                                   dvr::RangeStretch const& levels) const
{
    switch (m_columnTaps.count) {
    case 1:
        combineColumns<1>(target, targetLinesize, firstRow, levels);
        break;
    case 2:
        combineColumns<2>(target, targetLinesize, firstRow, levels);
        break;
    case 3:
        combineColumns<3>(target, targetLinesize, firstRow, levels);
        break;
    case 4:
        combineColumns<4>(target, targetLinesize, firstRow, levels);
        break;
    default:
        combineColumns<5>(target, targetLinesize, firstRow, levels);
        break;
    }
}

template <unsigned Count>
void dvrAreaScaler::combineColumns(std::uint8_t* target, int targetLinesize, unsigned firstRow,
                                   dvr::RangeStretch const& levels) const
{
    unsigned const rows = std::min(kBand, m_targetHeight - firstRow);
    // Half the unit of the results, so that the shift after the sums rounds.
    __m128i const half = _mm_set1_epi16(1 << (kResultShift - 1));
    __m128i const offsets = _mm_set1_epi16(levels.offset);
    __m128i const factors = _mm_set1_epi16(levels.factor);
    __m128i const biases = _mm_set1_epi16(levels.bias);
    // A band row's sums in 1/128 units (at most 32704) to results below 256 or clamped by the packing.
    auto const map = [&](__m128i sums) {
        __m128i const product = _mm_mulhi_epi16(_mm_sub_epi16(sums, offsets), factors);
        return _mm_srai_epi16(_mm_add_epi16(product, biases), dvr::RangeStretch::s_shift);
    };
    for (unsigned x = 0; x < m_targetWidth; x += 8) {
        unsigned const columns = std::min(8u, m_targetWidth - x);
        __m128i lanes[8];
        for (unsigned c = 0; c < 8; ++c) {
            if (c >= columns) {
                lanes[c] = half;
                continue;
            }
            std::uint16_t const* from = &m_columns[std::size_t{m_columnTaps.first[x + c]} * kBand];
            std::uint16_t const* weights = &m_columnWeights[std::size_t{x + c} * Count * kBand];
            __m128i sum = half;
            for (unsigned k = 0; k < Count; ++k)
                sum = _mm_add_epi16(sum, _mm_mulhi_epu16(load(from + k * kBand), load(weights + k * kBand)));
            lanes[c] = sum;
        }
        transpose8x8(lanes);
        for (unsigned r = 0; r < rows; r += 2) {
            // Two rows to one register of bytes: the first row in its low half.
            __m128i const bytes = _mm_packus_epi16(map(lanes[r]), map(lanes[r + 1]));
            std::uint8_t* const out = target + std::ptrdiff_t{firstRow + r} * targetLinesize + x;
            if (columns == 8) {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
                if (r + 1 < rows)
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + targetLinesize), _mm_srli_si128(bytes, 8));
            } else {
                alignas(16) std::uint8_t last[16];
                _mm_store_si128(reinterpret_cast<__m128i*>(last), bytes);
                std::memcpy(out, last, columns);
                if (r + 1 < rows)
                    std::memcpy(out + targetLinesize, last + 8, columns);
            }
        }
    }
}
