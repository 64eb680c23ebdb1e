// Fuzzes the reading of the own camera line's packet stream as its stream thread cuts it: every
// header read lies within the bytes given, lengths stay within 23 bits, a payload over the bound is
// never taken, and a picture is only handed over once a kind 1 or 4 started the delivery.
#include "cameras/vlxkam_packet.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::size_t at = 0;
    bool started = false;
    dvrCodec::Type codec = dvrCodec::UNKNOWN_CODEC;
    while (at < size) {
        std::uint32_t const left = static_cast<std::uint32_t>(size - at);
        if (!dvrVlxkamPacket::hasMagic(data + at, left)) {
            // The thread reopens the stream; here the next byte is tried.
            ++at;
            continue;
        }
        std::optional<dvrVlxkamPacket> const header = dvrVlxkamPacket::readHeader(data + at, left);
        if (!header)
            break;
        FUZZ_CHECK(header->payloadLength <= 0x7FFFFFu);
        if (header->payloadLength > dvrVlxkamPacket::maxPayload || header->payloadLength > left - 20) {
            ++at;
            continue;
        }
        unsigned char const* const payload = data + at + dvrVlxkamPacket::headerSize;
        dvrVlxkamPacket::Decision const decision = dvrVlxkamPacket::decide(header->kind, started, codec);
        if (decision.handling == dvrVlxkamPacket::Handling::Info) {
            std::optional<dvrVlxkamPacket::Size> const info = dvrVlxkamPacket::readInfo(payload, header->payloadLength);
            FUZZ_CHECK(info.has_value() == (header->payloadLength >= 14));
        }
        if (decision.handling == dvrVlxkamPacket::Handling::Picture) {
            FUZZ_CHECK(started || decision.startsDelivery);
            started = true;
            if (codec == dvrCodec::UNKNOWN_CODEC && header->payloadLength > 0)
                codec = payload[0] % 2 == 0 ? dvrCodec::MJPG : dvrCodec::H264;
            FUZZ_CHECK(!(codec == dvrCodec::MJPG) || dvrVlxkamPacket::decide(header->kind, started, codec).keyframe);
        }
        at += dvrVlxkamPacket::headerSize + header->payloadLength;
    }
    return 0;
}
