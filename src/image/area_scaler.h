// dvrAreaScaler: one 8-bit picture plane reduced by area averaging in one pass, without libswscale.
#pragma once

#include "image/range_stretch.h"

#include <cstdint>
#include <vector>

// Reduces planes of one source size to one target size, each target pixel the mean of the source
// area it covers (the box filter libswscale calls "area"), in one pass over the source: rows are
// combined eight (with AVX2 sixteen) target rows at a time and the columns of those rows then
// combined in registers, so
// a 4:2:0 picture is scaled straight from its planes. It only reduces: a target side larger than the
// source's, or a source side more than s_largestRatio times the target's, is refused (halve such a
// picture first). Weights are fixed point (rows in 1/256, columns in 1/32768) and every plane of a
// uniform value keeps that value; elsewhere a result may differ from the exact mean by 1. The means
// can be written through a range stretch (the studio range of a decoded camera picture mapped onto
// the full range) at no extra pass.
//
// Owned by one user and used on one thread; it keeps its weight tables and its work rows (about
// 48 bytes per source column, twice that with AVX2) from one picture to the next. Sizes in pixels, line sizes in bytes.
class dvrAreaScaler {
public:
    static constexpr unsigned s_largestRatio = 4;

    // With wide false, the 128-bit form even where the processor has AVX2 (whose form combines 16
    // target rows at a time and gives the same bytes).
    explicit dvrAreaScaler(bool wide = true);

    // Chooses the geometry, keeping the tables when it is the last one. False, with nothing to
    // scale with afterwards, when a side is 0, a target side is larger than the source's or a source
    // side more than s_largestRatio times the target's.
    bool set(unsigned sourceWidth, unsigned sourceHeight, unsigned targetWidth, unsigned targetHeight);
    bool isSet() const { return m_targetWidth != 0; }

    // One plane of the source size, rows sourceLinesize bytes apart, into the target's rows,
    // targetLinesize bytes apart; only the target's visible bytes are written and only the source's
    // visible bytes read, each mean mapped through levels as it is written (a uniform plane gives
    // levels.applyToByte of its value). Nothing happens before a successful set.
    void scale(std::uint8_t const* source, int sourceLinesize, std::uint8_t* target, int targetLinesize,
               dvr::RangeStretch const& levels = dvr::RangeStretch::none());

private:
    // The source pixels each target pixel of one axis averages: its first source pixel and `count`
    // weights from there (trailing ones 0), summing to the axis's unit.
    struct Taps {
        unsigned count = 0;
        std::vector<std::uint32_t> first;   // one per target pixel
        std::vector<std::uint16_t> weights; // count per target pixel
    };
    static Taps taps(unsigned source, unsigned target, unsigned unit);

    void combineRows(std::uint8_t const* source, int sourceLinesize, unsigned firstRow);
    void transposeRows();
    void combineColumns(std::uint8_t* target, int targetLinesize, unsigned firstRow,
                        dvr::RangeStretch const& levels) const;
    template <unsigned Count>
    void combineColumns(std::uint8_t* target, int targetLinesize, unsigned firstRow,
                        dvr::RangeStretch const& levels) const;

    unsigned const m_lanes; // target rows per band: 8, or 16 with AVX2
    unsigned m_sourceWidth = 0;
    unsigned m_sourceHeight = 0;
    unsigned m_targetWidth = 0;
    unsigned m_targetHeight = 0;
    unsigned m_paddedWidth = 0; // the source width rounded up to m_lanes
    Taps m_rowTaps;             // in 1/256
    Taps m_columnTaps;          // in 1/32768
    // The column weights, each repeated m_lanes times (one per row of a band).
    std::vector<std::uint16_t> m_columnWeights;
    // The band's target rows combined from the source rows, m_paddedWidth sums each in 1/256 units,
    // and the same turned: for each source column (and count zero columns after), its band's sums.
    std::vector<std::uint16_t> m_rows;
    std::vector<std::uint16_t> m_columns;
};
