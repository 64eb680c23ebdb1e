// WebSocket frame headers: reading, writing and masking.
#include "websocket/websocket_header.h"

#include <algorithm>
#include <stdexcept>

namespace {

WebSocketHeader::Opcode opcodeOf(std::uint8_t value)
{
    switch (value) {
    case WebSocketHeader::ContinuationFrameCode:
    case WebSocketHeader::TextFrameCode:
    case WebSocketHeader::BinaryFrameCode:
    case WebSocketHeader::CloseFrameCode:
    case WebSocketHeader::PingFrameCode:
    case WebSocketHeader::PongFrameCode:
        return static_cast<WebSocketHeader::Opcode>(value);
    default:
        return WebSocketHeader::InvalidFrameCode;
    }
}

void appendBigEndian(std::string& out, std::uint64_t value, unsigned bytes)
{
    for (unsigned i = bytes; i > 0; --i)
        out.push_back(static_cast<char>((value >> (8 * (i - 1))) & 0xFF));
}

} // namespace

WebSocketHeader::WebSocketHeader(std::uint8_t const* bytes, std::uint32_t length)
{
    if (bytes == nullptr || length < 2)
        throw std::out_of_range("WebSocketHeader buffer too short");
    final = (bytes[0] & 0x80) != 0;
    rsv1 = (bytes[0] & 0x40) != 0;
    code = opcodeOf(bytes[0] & 0x0F);
    masked = (bytes[1] & 0x80) != 0;
    lengthCode = bytes[1] & 0x7F;
}

WebSocketHeader::WebSocketHeader(bool final_, Opcode opcode, std::uint64_t payloadLength, bool masked_)
    : final(final_), code(opcode), masked(masked_)
{
    setPayloadLength(payloadLength);
}

std::string WebSocketHeader::header() const
{
    std::uint64_t const length = payloadLength();
    std::string out;
    out.push_back(static_cast<char>((final ? 0x80 : 0) | (rsv1 ? 0x40 : 0) | (static_cast<std::uint8_t>(code) & 0x0F)));
    std::uint8_t const maskBit = masked ? 0x80 : 0;
    if (length <= 125) {
        out.push_back(static_cast<char>(maskBit | length));
    } else if (length <= 65535) {
        out.push_back(static_cast<char>(maskBit | 126));
        appendBigEndian(out, length, 2);
    } else {
        out.push_back(static_cast<char>(maskBit | 127));
        appendBigEndian(out, length, 8);
    }
    return out;
}

std::uint32_t WebSocketHeader::neededPayloadBytes() const
{
    if (lengthCode == 126)
        return 2;
    if (lengthCode == 127)
        return 8;
    return 0;
}

void WebSocketHeader::setPayloadLength(std::uint8_t const* bytes, std::uint32_t length)
{
    std::uint32_t const needed = neededPayloadBytes();
    if (needed == 0 || bytes == nullptr || length < needed)
        return;
    std::uint64_t value = 0;
    for (std::uint32_t i = 0; i < needed; ++i)
        value = (value << 8) | bytes[i];
    extendedLength = value;
}

void WebSocketHeader::setPayloadLength(std::uint64_t length)
{
    if (length <= 125) {
        lengthCode = static_cast<std::uint8_t>(length);
        extendedLength = 0;
    } else {
        lengthCode = length <= 65535 ? 126 : 127;
        extendedLength = length;
    }
}

bool WebSocketHeader::isPayloadLengthSet() const
{
    return lengthCode < 126 || extendedLength != 0;
}

std::uint64_t WebSocketHeader::payloadLength() const
{
    return lengthCode < 126 ? lengthCode : extendedLength;
}

void WebSocketHeader::setMaskingKey(std::uint8_t const* bytes, std::uint32_t length)
{
    if (bytes != nullptr)
        std::copy_n(bytes, std::min<std::uint32_t>(length, 4), key);
    masked = true;
}

void WebSocketHeader::mask(std::uint8_t* payload, std::uint32_t length) const
{
    if (payload == nullptr)
        return;
    std::uint64_t const count = std::min<std::uint64_t>(length, payloadLength());
    for (std::uint64_t i = 0; i < count; ++i)
        payload[i] ^= key[i % 4];
}
