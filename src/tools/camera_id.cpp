// Packing, ordering and media switching of camera identifiers.
#include "tools/camera_id.h"

#include <wx/debug.h>

namespace
{

constexpr std::uint32_t s_audioFlag = 0x40000000u;
// Everything but the media flag (bit 30) and the track bits (8 to 15): the input channel.
constexpr std::uint32_t s_inputChannelMask = 0xBFFF00FFu;

} // namespace

std::int64_t dvrCameraID::toInt64() const
{
    // Unsigned arithmetic: equal to device * 2^32 + channel wherever that fits in 64 bits, and a
    // defined wrap-around for the one corner that does not.
    std::uint64_t const upper = std::uint64_t{static_cast<std::uint32_t>(device)} << 32;
    std::uint64_t const lower = static_cast<std::uint64_t>(std::int64_t{channel});
    return static_cast<std::int64_t>(upper + lower);
}

dvrCameraID dvrCameraID::fromInt64(std::int64_t packed)
{
    // The lower 32 bits are the channel's own bits whatever its sign; taking the sign-extended channel
    // away again leaves exactly device * 2^32 (modulo 2^64).
    auto const bits = static_cast<std::uint64_t>(packed);
    auto const channel = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
    std::uint64_t const upper = bits - static_cast<std::uint64_t>(std::int64_t{channel});
    auto const device = static_cast<std::int32_t>(static_cast<std::uint32_t>(upper >> 32));
    return dvrCameraID(device, channel);
}

bool dvrCameraID::operator<(dvrCameraID const& other) const
{
    if (device != other.device)
        return device < other.device;
    return channel < other.channel;
}

dvrCameraID dvrCameraID::createIdOfType(dvr::MediaType type, unsigned track) const
{
    std::uint32_t const input = static_cast<std::uint32_t>(channel) & s_inputChannelMask;
    switch (type) {
    case dvr::VIDEO:
        return dvrCameraID(device, static_cast<std::int32_t>(input));
    case dvr::AUDIO:
        wxASSERT_MSG(track <= 0xFF, "audio track numbers have 8 bits");
        return dvrCameraID(device, static_cast<std::int32_t>(input | s_audioFlag | ((track & 0xFFu) << 8)));
    case dvr::ALL:
        break;
    }
    return dvrCameraID(-1, -1);
}

dvr::MediaType dvrCameraID::getType() const
{
    return (static_cast<std::uint32_t>(channel) & s_audioFlag) != 0 ? dvr::AUDIO : dvr::VIDEO;
}
