// Reading and writing the stored form of the frame headers, field by field in little-endian.
#include "tools/image_headers.h"

#include <cstring>

namespace
{

// Field offsets of the stored frame header.
constexpr std::size_t s_lengthAt = 0;
constexpr std::size_t s_widthAt = 4;
constexpr std::size_t s_heightAt = 8;
constexpr std::size_t s_flagsAt = 12;
constexpr std::size_t s_codecAt = 16;
constexpr std::size_t s_motionAt = 20;
constexpr std::size_t s_extHeaderSizeAt = 218;
// The motion grid ends exactly where the last field starts: 20 + 198 = 218. Changing one offset or
// MOTION_BYTES alone stops the build here instead of shifting stored fields.
static_assert(s_motionAt + dvrImageHeader::MOTION_BYTES == s_extHeaderSizeAt);
static_assert(s_extHeaderSizeAt + 2 == dvrImageHeader::SIZE);

// Field offsets of the stored extended frame header.
constexpr std::size_t s_typeAt = 0;
constexpr std::size_t s_secAt = 4;
constexpr std::size_t s_usecAt = 8;
constexpr std::size_t s_camDeviceAt = 12;
constexpr std::size_t s_camInputAt = 16;
constexpr std::size_t s_padAt = 20;
// Closes the layout the same way: 20 + 12 pad bytes = 32, so serialize writes every byte of the
// stored form and leaves none uninitialised.
static_assert(s_padAt + std::tuple_size_v<decltype(dvrExtendedImageHeader::pad)> == dvrExtendedImageHeader::SIZE);

constexpr std::uint16_t s_extendedHeaderSize = dvrExtendedImageHeader::SIZE;

// Shifting the value, rather than copying its memory, gives the same bytes on any host byte order
// and needs no alignment: 0x1234 is stored as 34 12.
void putU16(std::uint8_t* at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void putU32(std::uint8_t* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint16_t getU16(std::uint8_t const* at)
{
    // Both bytes are promoted to int before the shift, so the high byte is not lost; the largest
    // result, 65535, fits the cast back.
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

std::uint32_t getU32(std::uint8_t const* at)
{
    std::uint32_t value = 0;
    // Each byte is widened to 32 unsigned bits before the shift. Left as a promoted int, a top
    // byte of 0x80 or more shifted by 24 would run into the sign bit.
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t{at[i]} << (8 * i);
    return value;
}

} // namespace

void dvrImageHeader::serialize(void* destination) const
{
    auto* const out = static_cast<std::uint8_t*>(destination);
    putU32(out + s_lengthAt, length);
    putU32(out + s_widthAt, width);
    putU32(out + s_heightAt, height);
    putU32(out + s_flagsAt, flags);
    // Copies exactly four characters without a terminator, so codec must not be handed to
    // functions that expect a C string.
    std::memcpy(out + s_codecAt, codec.data(), codec.size());
    std::memcpy(out + s_motionAt, motion.data(), motion.size());
    putU16(out + s_extHeaderSizeAt, extHeaderSize);
}

dvrImageHeader dvrImageHeader::deserialize(void const* source)
{
    auto const* const in = static_cast<std::uint8_t const*>(source);
    dvrImageHeader header;
    header.length = getU32(in + s_lengthAt);
    header.width = getU32(in + s_widthAt);
    header.height = getU32(in + s_heightAt);
    header.flags = getU32(in + s_flagsAt);
    std::memcpy(header.codec.data(), in + s_codecAt, header.codec.size());
    std::memcpy(header.motion.data(), in + s_motionAt, header.motion.size());
    header.extHeaderSize = getU16(in + s_extHeaderSizeAt);
    return header;
}

boost::optional<dvrImageHeader> dvrImageHeader::tryDeserialize(std::span<std::uint8_t const> bytes)
{
    // deserialize reads a fixed SIZE bytes without knowing how many exist, so the length has to be
    // checked before the call. Surplus bytes are ignored.
    if (bytes.size() < SIZE)
        return boost::none;
    return deserialize(bytes.data());
}

bool dvrImageHeader::isValid() const
{
    return length >= 1 && length <= MAX_LENGTH && (flags & EXTENDED) != 0 && extHeaderSize == s_extendedHeaderSize;
}

std::int32_t dvrImageHeader::getAudioBitDepth() const
{
    return height == 0 ? 8 : static_cast<std::int32_t>(height);
}

boost::optional<std::int64_t> dvrImageHeader::getAudioPlayTimeMs() const
{
    // The header comes from a file or a peer: a sample rate of 0 or a nonsense bit depth must not
    // divide by zero or overflow. In 64 bits, length * 8000 < 2^45 and width * depth < 2^63.
    std::int32_t const bitDepth = getAudioBitDepth();
    // The depth must be tested while still signed: converted to 64 unsigned bits, a negative one
    // would become a huge divisor.
    if (width == 0 || bitDepth <= 0)
        return boost::none;
    std::uint64_t const bitsPerSecond = std::uint64_t{width} * static_cast<std::uint64_t>(bitDepth);
    // Multiplying before dividing keeps the fraction until the end. 8000 is 8 bits per byte times
    // 1000 ms per second: 160 bytes at 8000 samples/s and 8 bits give 1280000 / 64000 = 20 ms.
    return static_cast<std::int64_t>(std::uint64_t{length} * 8000 / bitsPerSecond);
}

std::uint64_t dvrImageHeader::recordSize() const
{
    // Without EXTENDED the stored extHeaderSize is ignored, whatever it holds. The sum is formed
    // in 64 bits, so even the largest 32-bit length cannot wrap.
    std::uint64_t const extended = (flags & EXTENDED) != 0 ? extHeaderSize : 0;
    return SIZE + extended + length;
}

void dvrExtendedImageHeader::serialize(void* destination) const
{
    auto* const out = static_cast<std::uint8_t*>(destination);
    putU32(out + s_typeAt, type);
    // The casts keep the bit pattern of a signed time, and deserialize casts it back: -1 is stored
    // as FF FF FF FF and read as -1 again.
    putU32(out + s_secAt, static_cast<std::uint32_t>(timestamp.tv_sec));
    putU32(out + s_usecAt, static_cast<std::uint32_t>(timestamp.tv_usec));
    putU32(out + s_camDeviceAt, cam_device);
    putU32(out + s_camInputAt, cam_input);
    std::memcpy(out + s_padAt, pad.data(), pad.size());
}

dvrExtendedImageHeader dvrExtendedImageHeader::deserialize(void const* source)
{
    auto const* const in = static_cast<std::uint8_t const*>(source);
    dvrExtendedImageHeader header;
    header.type = getU32(in + s_typeAt);
    header.timestamp.tv_sec = static_cast<std::int32_t>(getU32(in + s_secAt));
    header.timestamp.tv_usec = static_cast<std::int32_t>(getU32(in + s_usecAt));
    header.cam_device = getU32(in + s_camDeviceAt);
    header.cam_input = getU32(in + s_camInputAt);
    std::memcpy(header.pad.data(), in + s_padAt, header.pad.size());
    return header;
}

boost::optional<dvrExtendedImageHeader> dvrExtendedImageHeader::tryDeserialize(std::span<std::uint8_t const> bytes)
{
    if (bytes.size() < SIZE)
        return boost::none;
    return deserialize(bytes.data());
}

std::uint16_t dvrExtendedImageHeader::nextHeaderSize() const
{
    return getU16(pad.data());
}

void dvrExtendedImageHeader::setNextHeaderSize(std::uint16_t size)
{
    // Overwrites only the first two pad bytes; the other ten keep their values and are stored by
    // serialize as they are.
    putU16(pad.data(), size);
}

dvrCameraID dvrExtendedImageHeader::getCameraID() const
{
    // The unsigned words are reinterpreted as signed here, and setCameraID does the reverse, so an
    // id survives the round trip bit for bit, negative values included.
    return dvrCameraID(static_cast<std::int32_t>(cam_device), static_cast<std::int32_t>(cam_input));
}

void dvrExtendedImageHeader::setCameraID(dvrCameraID const& id)
{
    cam_device = static_cast<std::uint32_t>(id.device);
    cam_input = static_cast<std::uint32_t>(id.channel);
}
