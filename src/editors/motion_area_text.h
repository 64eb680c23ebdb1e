// The text forms of a motion area: the mask text the camera panel paints (one "1" or "0" per cell of
// the 44 x 36 motion grid) and the stored form a rule condition keeps (the 198 packed bytes as 396
// upper-case hexadecimal digits), with compressBitSet, which packs any text of bits that way.
#pragma once

#include <cstddef>
#include <string>

namespace editors {

inline constexpr std::size_t motionCells = 1584;
inline constexpr std::size_t packedMotionBytes = 198;

// The stored form of a mask text: cell i is in the area when character i is "1". A text of another
// length than 1584 gives the empty text.
std::string storedMotionArea(std::string const& mask);
// The mask text of a stored form: pairs of hexadecimal digits of either case, a non-digit read as 0,
// bytes the text does not reach as 0.
std::string motionMaskOf(std::string const& stored);

// The bits in groups of 8 from the start (a last group of fewer is dropped), character k of a group
// bit k of one byte, each byte as "%02X"; the empty text for fewer than 8 characters. Throws
// std::invalid_argument for a character of a used group that is neither "0" nor "1".
std::string compressBitSet(std::string const& bits);

} // namespace editors
