// Mu-law and A-law companding of single samples.
#include "audio/companding.h"

#include <algorithm>
#include <bit>

namespace audio {

namespace {

// The magnitude as an int, so that -32768 has magnitude 32768 instead of wrapping.
int magnitudeOf(std::int16_t value)
{
    int const wide = value;
    return wide < 0 ? -wide : wide;
}

// Position of the highest set bit; value must not be 0.
int highestBit(int value)
{
    return std::bit_width(static_cast<unsigned>(value)) - 1;
}

} // namespace

std::uint8_t MuLaw_Encode(std::int16_t value)
{
    // The bias of 33 lifts every magnitude into segment 0's range, so bit 5 or higher is always set.
    int const biased = std::min(magnitudeOf(value) + 33, 0x1FFF);
    int const segment = highestBit(biased) - 5;
    int const step = (biased >> (segment + 1)) & 0xF;
    int const sign = value < 0 ? 0x80 : 0;
    return static_cast<std::uint8_t>(~(sign | (segment << 4) | step));
}

std::int16_t MuLaw_Decode(std::uint8_t code)
{
    int const bits = ~code & 0xFF;
    bool const negative = (bits & 0x80) != 0;
    int const segment = (bits >> 4) & 0x7;
    int const step = bits & 0xF;
    int const magnitude = ((1 << (segment + 5)) | (step << (segment + 1)) | (1 << segment)) - 33;
    return static_cast<std::int16_t>(negative ? -magnitude : magnitude);
}

std::uint8_t ALaw_Encode(std::int16_t value)
{
    int const magnitude = std::min(magnitudeOf(value), 4095);
    int segment = 0;
    int step = (magnitude >> 1) & 0xF;
    if (magnitude >= 32) {
        segment = highestBit(magnitude) - 4;
        step = (magnitude >> segment) & 0xF;
    }
    int const sign = value >= 0 ? 0x80 : 0;
    return static_cast<std::uint8_t>((sign | (segment << 4) | step) ^ 0x55);
}

std::int16_t ALaw_Decode(std::uint8_t code)
{
    int const bits = code ^ 0x55;
    bool const positive = (bits & 0x80) != 0;
    int const segment = (bits >> 4) & 0x7;
    int const step = bits & 0xF;
    int const magnitude =
        segment == 0 ? 2 * step + 1 : (1 << (segment + 4)) | (step << segment) | (1 << (segment - 1));
    return static_cast<std::int16_t>(positive ? magnitude : -magnitude);
}

} // namespace audio
