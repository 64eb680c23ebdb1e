// Frame records as a recorder stores them on its pages and sends them over a link, for the tests of
// what reads them back.
#pragma once

#include "tools/image_headers.h"

#include <array>
#include <cstdint>
#include <string>

namespace records_fixture {

// What a record's picture header says besides its length and flags; the rest of it stays zero.
struct Picture {
    std::array<char, 4> codec{'M', 'J', 'P', 'G'};
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // The camera the extended header names.
    std::uint32_t device = 0;
    std::uint32_t channel = 0;
};

// One frame record: the picture header with the flags (and the extended-header flag), a frame time
// extended header of the seconds and microseconds, and a payload of length bytes, each the given byte.
inline std::string storedRecord(Picture const& picture, std::uint32_t length, std::uint32_t flags, std::int32_t seconds,
                                std::int32_t microseconds, char byte)
{
    dvrImageHeader header;
    header.length = length;
    header.width = picture.width;
    header.height = picture.height;
    header.flags = flags | dvrImageHeader::EXTENDED;
    header.codec = picture.codec;
    header.extHeaderSize = dvrExtendedImageHeader::SIZE;
    dvrExtendedImageHeader extended;
    extended.type = dvrExtendedImageHeader::TYPE_FRAME_TIME;
    extended.timestamp = {seconds, microseconds};
    extended.cam_device = picture.device;
    extended.cam_input = picture.channel;
    std::string bytes(dvrImageHeader::SIZE + dvrExtendedImageHeader::SIZE, '\0');
    header.serialize(bytes.data());
    extended.serialize(bytes.data() + dvrImageHeader::SIZE);
    return bytes + std::string(length, byte);
}

} // namespace records_fixture
