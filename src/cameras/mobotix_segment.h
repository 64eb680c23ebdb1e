// dvrMobotixSegment: one audio segment as a Mobotix camera interleaves it with the pictures of its
// live stream.
#pragma once

#include <cstdint>

// The segment (numbers big-endian): FF ED, a 16-bit length L counting itself and everything after
// it, 12 bytes not read, then L - 14 A-law samples of one byte each (8000 per second). It occupies
// L + 2 bytes; L below 14 is no segment. A plain value.
struct dvrMobotixSegment {
    enum class Kind {
        NotAudio,   // the bytes do not begin FF ED
        Incomplete, // more bytes are needed before the segment can be read
        Invalid,    // a length below 14: the first byte is dropped and the next start searched
        Audio,      // a whole segment
    };
    static constexpr std::uint32_t headerSize = 16;

    Kind kind = Kind::NotAudio;
    // Of Audio: bytes the segment occupies; its samples start at headerSize.
    std::uint32_t size = 0;
    std::uint32_t sampleCount = 0;

    // Reads the segment at the start of data (length bytes, none read past them).
    static dvrMobotixSegment read(unsigned char const* data, std::uint32_t length);
};
