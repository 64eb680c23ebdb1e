// The area scaler's three steps in 256-bit form, for processors with AVX2, on bands of 16 target rows.
#pragma once

#include "image/range_stretch.h"

#include <cstdint>

// Compiled for AVX2 alone (area_scaler_avx2.cpp): call only where the processor has it. The layouts
// are dvrAreaScaler's with 16 lanes: a band of 16 target rows, each source column's 16 sums in a row
// of 16 values, each column weight repeated 16 times. No state; any thread.
namespace dvr::area_avx2 {

// One target row: the sum of count (1 to 5) source rows, each byte times its row's weight, for
// width columns into out.
void combineRow(std::uint8_t const* const rows[], std::uint16_t const weights[], unsigned count, unsigned width,
                std::uint16_t* out);

// The band's 16 rows of paddedWidth sums (a multiple of 16) turned into paddedWidth columns of 16.
void transposeRows(std::uint16_t const* rows, unsigned paddedWidth, std::uint16_t* columns);

// Each of targetWidth target columns of the band as the weighted sum of count source columns from
// first[x], rounded, mapped through levels and written as bytes to the first `rows` (1 to 16) rows
// of the band at target.
void combineColumns(std::uint16_t const* columns, std::uint32_t const* first, std::uint16_t const* weights,
                    unsigned count, unsigned targetWidth, std::uint8_t* target, int targetLinesize, unsigned rows,
                    RangeStretch const& levels);

} // namespace dvr::area_avx2
