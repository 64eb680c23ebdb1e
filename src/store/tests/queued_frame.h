// Frames as a camera hands them to the store, for the tests of the store and of what reads it back.
#pragma once

#include "store/write_queue.h"
#include "tools/camera_id.h"
#include "tools/image_headers.h"
#include "tools/time.h"

#include <cstdint>
#include <vector>

namespace store_fixture {

// A 640 x 480 H.264 picture of length payload bytes with the header flags, taken at the time by the
// camera (3 on channel 1 unless given), without motion. Tests set the rest of the header themselves.
inline dvrFileQueueData queuedFrame(std::uint32_t length, std::uint32_t flags, dvrTime time,
                                    dvrCameraID camera = dvrCameraID(3, 1))
{
    dvrFileQueueData data;
    data.head.length = length;
    data.head.width = 640;
    data.head.height = 480;
    data.head.flags = flags;
    data.head.codec = {'H', '2', '6', '4'};
    data.time = time;
    data.camera = camera;
    return data;
}

// A payload of length bytes that counts up from seed in the given steps (wrapping), so that a byte
// read from the wrong place shows.
inline std::vector<unsigned char> countingPayload(std::uint32_t length, unsigned char seed, unsigned step)
{
    std::vector<unsigned char> bytes(length);
    for (std::uint32_t i = 0; i < length; ++i)
        bytes[i] = static_cast<unsigned char>(seed + i * step);
    return bytes;
}

} // namespace store_fixture
