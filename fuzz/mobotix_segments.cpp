// Fuzzes the reading of the audio segments a Mobotix camera interleaves with its pictures: a segment
// never reaches past the bytes given, its samples fit inside it, and the packet handling always
// moves on (an invalid length costs one byte, and only a short segment waits).
#include "cameras/mobotix_segment.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::size_t at = 0;
    while (at < size) {
        std::uint32_t const left = static_cast<std::uint32_t>(size - at);
        dvrMobotixSegment const segment = dvrMobotixSegment::read(data + at, left);
        switch (segment.kind) {
        case dvrMobotixSegment::Kind::NotAudio:
        case dvrMobotixSegment::Kind::Invalid:
            ++at;
            break;
        case dvrMobotixSegment::Kind::Incomplete:
            // More bytes would come; none are there.
            return 0;
        case dvrMobotixSegment::Kind::Audio:
            FUZZ_CHECK(segment.size <= left);
            FUZZ_CHECK(segment.size >= dvrMobotixSegment::headerSize);
            FUZZ_CHECK(segment.sampleCount + dvrMobotixSegment::headerSize == segment.size);
            at += segment.size;
            break;
        }
    }
    return 0;
}
