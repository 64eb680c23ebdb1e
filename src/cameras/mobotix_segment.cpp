// The reading of a Mobotix audio segment.
#include "cameras/mobotix_segment.h"

dvrMobotixSegment dvrMobotixSegment::read(unsigned char const* data, std::uint32_t length)
{
    dvrMobotixSegment segment;
    if (length < 2 || data[0] != 0xFF || data[1] != 0xED)
        return segment;
    segment.kind = Kind::Incomplete;
    if (length < headerSize)
        return segment;
    std::uint32_t const declared = std::uint32_t{data[2]} << 8 | data[3];
    if (declared < headerSize - 2) {
        segment.kind = Kind::Invalid;
        return segment;
    }
    if (length < declared + 2)
        return segment;
    segment.kind = Kind::Audio;
    segment.size = declared + 2;
    segment.sampleCount = declared + 2 - headerSize;
    return segment;
}
