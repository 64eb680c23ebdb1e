// The mask text and the stored form of a motion area.
#include "editors/motion_area_text.h"

#include "image/motion_buffer.h"
#include "runtime/hex_tools.h"

#include <array>
#include <cstdio>
#include <stdexcept>

namespace editors {

namespace {

std::string hexOf(unsigned char const* bytes, std::size_t count)
{
    std::string text;
    text.reserve(count * 2);
    // Two digits and the terminating zero. The bytes are unsigned, so "%02X" gives at most "FF"
    // and never needs more room.
    char digits[3];
    for (std::size_t j = 0; j < count; ++j) {
        std::snprintf(digits, sizeof digits, "%02X", bytes[j]);
        text += digits;
    }
    return text;
}

} // namespace

std::string storedMotionArea(std::string const& mask)
{
    if (mask.size() != motionCells)
        return {};
    std::array<unsigned char, motionCells> cells{};
    // Only "1" counts as painted; any other character becomes 0 without an error, unlike in
    // compressBitSet.
    for (std::size_t i = 0; i < motionCells; ++i)
        cells[i] = mask[i] == '1' ? 1 : 0;
    // The flag tells the buffer what it is given: false for one byte per cell, true, as in
    // motionMaskOf, for the packed bytes.
    dvrMotionBuffer const grid(cells.data(), false);
    return hexOf(grid.getPacked(), packedMotionBytes);
}

std::string motionMaskOf(std::string const& stored)
{
    std::array<unsigned char, packedMotionBytes> packed{};
    dvr::hexdecode(stored.c_str(), packed.data(), static_cast<unsigned>(packed.size()));
    dvrMotionBuffer const grid(packed.data(), true);
    std::string mask(motionCells, '0');
    for (std::size_t i = 0; i < motionCells; ++i)
        if (grid.getData()[i] != 0)
            mask[i] = '1';
    return mask;
}

std::string compressBitSet(std::string const& bits)
{
    std::string bytes;
    // Runs only while a full group remains: 20 characters give groups at 0 and 8, and the last
    // four are neither packed nor checked.
    for (std::size_t start = 0; start + 8 <= bits.size(); start += 8) {
        unsigned char byte = 0;
        for (int k = 0; k < 8; ++k) {
            char const bit = bits[start + static_cast<std::size_t>(k)];
            // The first character is the lowest bit, so "10000000" gives "01" and "00000001" gives
            // "80".
            if (bit == '1')
                byte = static_cast<unsigned char>(byte | (1u << k));
            else if (bit != '0')
                throw std::invalid_argument("compressBitSet: neither 0 nor 1");
        }
        bytes += static_cast<char>(byte);
    }
    return hexOf(reinterpret_cast<unsigned char const*>(bytes.data()), bytes.size());
}

} // namespace editors
