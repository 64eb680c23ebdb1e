// The reading of the own camera line's stream packets and its reconnect schedule.
#include "cameras/vlxkam_packet.h"

namespace {

constexpr unsigned char s_magic[dvrVlxkamPacket::magicSize] = {'3', '2', '9', '7'};
constexpr int doublingLimitMs = 29999;
constexpr std::int64_t relaxSeconds = 60;

} // namespace

bool dvrVlxkamPacket::hasMagic(unsigned char const* data, std::uint32_t length)
{
    if (length < magicSize)
        return false;
    for (std::uint32_t i = 0; i < magicSize; ++i)
        if (data[i] != s_magic[i])
            return false;
    return true;
}

std::optional<dvrVlxkamPacket> dvrVlxkamPacket::readHeader(unsigned char const* data, std::uint32_t length)
{
    if (length < headerSize || !hasMagic(data, length))
        return std::nullopt;
    dvrVlxkamPacket packet;
    packet.kind = data[5];
    std::uint32_t const word = std::uint32_t{data[12]} | std::uint32_t{data[13]} << 8 | std::uint32_t{data[14]} << 16;
    packet.payloadLength = word >> 1;
    return packet;
}

std::optional<dvrVlxkamPacket::Size> dvrVlxkamPacket::readInfo(unsigned char const* payload, std::uint32_t length)
{
    if (length < 14)
        return std::nullopt;
    Size size;
    size.width = static_cast<std::uint16_t>(payload[10] | payload[11] << 8);
    size.height = static_cast<std::uint16_t>(payload[12] | payload[13] << 8);
    return size;
}

dvrVlxkamPacket::Decision dvrVlxkamPacket::decide(std::uint8_t kind, bool deliveryStarted, dvrCodec::Type codec)
{
    Decision decision;
    bool const mjpeg = codec == dvrCodec::MJPG;
    switch (kind) {
    case 0:
        decision.handling = Handling::Info;
        break;
    case 1:
    case 4:
        decision.handling = Handling::Picture;
        decision.startsDelivery = true;
        decision.keyframe = kind == 1 || mjpeg;
        break;
    case 2:
    case 3:
    case 9:
        decision.handling = deliveryStarted ? Handling::Picture : Handling::Skip;
        decision.keyframe = mjpeg;
        break;
    default:
        decision.handling = Handling::Unknown;
        break;
    }
    return decision;
}

int dvrVlxkamPacket::nextDelay(int delayMs)
{
    return delayMs <= doublingLimitMs ? delayMs * 2 : delayMs;
}

int dvrVlxkamPacket::relaxedDelay(int delayMs, std::int64_t secondsSinceAttempt)
{
    if (delayMs > firstDelayMs && secondsSinceAttempt > relaxSeconds - delayMs / 1000)
        return delayMs / 2;
    return delayMs;
}
