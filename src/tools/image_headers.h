// The two binary headers in front of every recorded frame, as stored in the recording page files and
// sent unchanged between recorders.
#pragma once

#include "tools/camera_id.h"

#include <boost/optional/optional.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// The frame header: the first 220 bytes of every frame record.
//
// A frame record is this header, then extHeaderSize bytes of extended header when flags has
// EXTENDED, then length bytes of payload (a compressed picture or audio samples); the next record
// follows directly behind it. Every record this system writes has the 32-byte extended header, so a
// record is length + 252 bytes.
//
// Stored form, integers little-endian, no padding:
//   offset   0  u32   length         payload size in bytes
//   offset   4  u32   width          picture width in pixels; for audio the sample rate in samples/s
//   offset   8  u32   height         picture height in pixels; for audio the bits per sample, 0 for 8
//   offset  12  u32   flags          KEY, NEXT_FRAME_FOLLOWS, AUDIO_FRAME, EXTENDED
//   offset  16  4 ch  codec          four-character code, no NUL: "MPG4", "MJPG", "PCM6", "MLAW", "ALAW"
//   offset  20  198 B motion         44 x 36 cell grid, cell (c, r) is bit r*44+c, least significant first
//   offset 218  u16   extHeaderSize  size of the extended header that follows; 32
//
// The in-memory structure has the same fields in the same order, but is read and written only through
// serialize and deserialize. A plain value: any thread may use its own copies.
struct dvrImageHeader {
    static constexpr std::size_t SIZE = 220;
    static constexpr std::uint32_t KEY = 0x0001;
    static constexpr std::uint32_t NEXT_FRAME_FOLLOWS = 0x0002;
    static constexpr std::uint32_t AUDIO_FRAME = 0x4000;
    static constexpr std::uint32_t EXTENDED = 0x8000;
    // The largest payload a valid header announces, in bytes.
    static constexpr std::uint32_t MAX_LENGTH = 0x9FFFFF;
    static constexpr std::size_t MOTION_BYTES = 198;

    // Writes the SIZE bytes of the stored form; the destination may have any alignment.
    void serialize(void* destination) const;
    // Reads SIZE bytes of the stored form at the source, of any alignment. No checks: see isValid.
    static dvrImageHeader deserialize(void const* source);
    // As deserialize, from the first SIZE bytes of the given bytes; empty when there are fewer.
    static boost::optional<dvrImageHeader> tryDeserialize(std::span<std::uint8_t const> bytes);

    // True when 1 <= length <= MAX_LENGTH, flags has EXTENDED and extHeaderSize is 32. Width, height,
    // motion and codec play no part.
    bool isValid() const;
    // Bits per audio sample: height, or 8 when height is 0. A height above 2^31 - 1, which only a
    // damaged header carries, comes out negative.
    std::int32_t getAudioBitDepth() const;
    // The play time of an audio payload in ms: length * 8000 / (width * bit depth), rounded down.
    // Empty for a header that cannot be played as audio: a sample rate (width) of 0 or a bit depth
    // that is not positive.
    boost::optional<std::int64_t> getAudioPlayTimeMs() const;
    // The bytes of the whole record: SIZE, plus extHeaderSize when flags has EXTENDED, plus length.
    std::uint64_t recordSize() const;

    std::uint32_t length = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t flags = 0;
    std::array<char, 4> codec{};
    std::array<std::uint8_t, MOTION_BYTES> motion{};
    std::uint16_t extHeaderSize = 0;
};

// The extended frame header: the 32 bytes behind the frame header, with the capture time and source
// of the frame.
//
// Stored form, integers little-endian, no padding:
//   offset  0  u32   type                1: frame time and source, the only kind written
//   offset  4  i32   timestamp.tv_sec    capture time, whole seconds since 1970-01-01 00:00:00 UTC
//   offset  8  i32   timestamp.tv_usec   microseconds within that second (milliseconds * 1000)
//   offset 12  u32   cam_device          device of the source's camera id
//   offset 16  u32   cam_input           channel word of the source's camera id (audio flag, track)
//   offset 20  12 B  pad                 written as zeros; its first two bytes are nextHeaderSize
//
// A plain value: any thread may use its own copies.
struct dvrExtendedImageHeader {
    static constexpr std::size_t SIZE = 32;
    // The kind of extended header this system writes.
    static constexpr std::uint32_t TYPE_FRAME_TIME = 1;

    // Seconds and microseconds, 32 bits each whatever the host's own time types are.
    struct Timestamp {
        std::int32_t tv_sec = 0;
        std::int32_t tv_usec = 0;
    };

    // Writes all SIZE bytes of the stored form, pad included; the destination may have any alignment.
    void serialize(void* destination) const;
    // Reads SIZE bytes of the stored form at the source, of any alignment. No checks.
    static dvrExtendedImageHeader deserialize(void const* source);
    // As deserialize, from the first SIZE bytes of the given bytes; empty when there are fewer.
    static boost::optional<dvrExtendedImageHeader> tryDeserialize(std::span<std::uint8_t const> bytes);

    // The size of a further header behind this one, stored little-endian in the first two pad bytes;
    // written as 0.
    std::uint16_t nextHeaderSize() const;
    void setNextHeaderSize(std::uint16_t size);

    // The camera id of the frame's source, from and to cam_device and cam_input.
    dvrCameraID getCameraID() const;
    void setCameraID(dvrCameraID const& id);

    std::uint32_t type = 0;
    Timestamp timestamp;
    std::uint32_t cam_device = 0;
    std::uint32_t cam_input = 0;
    std::array<std::uint8_t, 12> pad{};
};

// The in-memory image matches the stored one field for field (what the recording pipeline relies on
// when it keeps the header as the first member of its queued frames); the bytes still go through
// serialize and deserialize.
static_assert(sizeof(dvrImageHeader) == dvrImageHeader::SIZE);
static_assert(offsetof(dvrImageHeader, codec) == 16);
static_assert(offsetof(dvrImageHeader, motion) == 20);
static_assert(offsetof(dvrImageHeader, extHeaderSize) == 218);
static_assert(sizeof(dvrExtendedImageHeader) == dvrExtendedImageHeader::SIZE);
static_assert(offsetof(dvrExtendedImageHeader, cam_input) == 16);
static_assert(offsetof(dvrExtendedImageHeader, pad) == 20);
