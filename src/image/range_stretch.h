// dvr::RangeStretch: the levels of a studio-range plane mapped onto the full range JPEG holds.
#pragma once

#include <cstdint>

namespace dvr {

// An affine map of one plane's 8-bit values, clamped to 0..255, in the fixed point of the area
// scaler's last step: it takes a value in 1/128 units with the half that rounds already added
// (v = 128 * byte + 64 for an exact byte, at most 32767), subtracts offset, keeps the high 16 bits of
// the product with factor (1/32 units) and adds bias before the shift by 5 that rounds.
//
// none() gives every byte back as it was (v >> 7); studioLuma() maps 16..235 onto 0..255 and
// studioChroma() 16..240 around 128 onto 0..255 around 128, as the decoders' planar pictures of
// H.264, H.265 and MPEG-4 cameras need before a JPEG compressor takes their planes. A result may
// differ from the exact map by 1. Plain values; any thread.
struct RangeStretch {
    std::int16_t offset = 64;
    std::int16_t factor = 16384;
    std::int16_t bias = 16;

    static constexpr unsigned s_shift = 5; // the results of the product in 1/32 units

    static RangeStretch none() { return {}; }
    // (y - 16) * 255 / 219
    static RangeStretch studioLuma() { return {64 + 16 * 128, 19077, 16}; }
    // (c - 128) * 255 / 224 + 128
    static RangeStretch studioChroma() { return {64 + 128 * 128, 18651, 128 * 32 + 16}; }

    // The byte of v, a value in 1/128 units from 0 to 32767 with the rounding half included.
    std::uint8_t apply(int v) const
    {
        int const product = ((v - offset) * int{factor}) >> 16;
        int const result = (product + bias) >> s_shift;
        return static_cast<std::uint8_t>(result < 0 ? 0 : result > 255 ? 255 : result);
    }
    std::uint8_t applyToByte(std::uint8_t byte) const { return apply(int{byte} * 128 + 64); }

    // The width x height visible bytes of a plane, rows sourceLinesize bytes apart, mapped into the
    // target's rows, targetLinesize bytes apart; target may be source itself (same line size) to map
    // in place. Only visible bytes are read and written.
    void applyToPlane(std::uint8_t const* source, int sourceLinesize, std::uint8_t* target, int targetLinesize,
                      unsigned width, unsigned height) const;
};

} // namespace dvr
