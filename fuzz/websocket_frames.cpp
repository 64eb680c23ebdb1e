// Fuzzes what a browser sends over a WebSocket: a frame header read step by step as the connection
// reads it, its payload unmasked, and the payload inflated as a compressed message, by a kept stream
// across several messages of one input. Lengths must never exceed what was given, an inflated message
// stays within its bound, and a header written back must read back the same.
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "websocket/websocket_extension.h"
#include "websocket/websocket_frame.h"
#include "websocket/websocket_header.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    WebSocketPerMessageCompressExtension const extension(WebSocketPerMessageCompressExtension::Deflate);
    std::size_t offset = 0;
    for (int message = 0; message < 8 && size - offset >= 2; ++message) {
        WebSocketHeader header(data + offset, 2);
        offset += 2;
        if (!header.isOk())
            break;
        std::uint32_t const needed = header.neededPayloadBytes();
        if (size - offset < needed)
            break;
        header.setPayloadLength(data + offset, needed);
        offset += needed;
        if (header.isMasked()) {
            if (size - offset < 4)
                break;
            header.setMaskingKey(data + offset, 4);
            offset += 4;
        }
        std::string const wire = header.header();
        WebSocketHeader const again(reinterpret_cast<std::uint8_t const*>(wire.data()), 2);
        FUZZ_CHECK(again.isFinalFragment() == header.isFinalFragment() && again.opcode() == header.opcode() &&
                   again.isRSV1() == header.isRSV1());
        // As the connection does: never more payload than arrived.
        std::size_t const length = static_cast<std::size_t>(std::min<std::uint64_t>(header.payloadLength(), size - offset));
        auto* const payload = static_cast<std::uint8_t*>(std::malloc(length + 1));
        FUZZ_CHECK(payload != nullptr);
        if (length > 0)
            std::memcpy(payload, data + offset, length);
        offset += length;
        header.mask(payload, static_cast<std::uint32_t>(length));
        header.setPayloadLength(length);
        WebSocketFrame frame;
        frame.setData(payload, static_cast<std::uint32_t>(length), true);
        frame.setHeader(header);
        if (extension.processRequest(frame, frame.data(), frame.dataLength())) {
            FUZZ_CHECK(frame.text().size() <= WebSocketPerMessageCompressExtension::sc_maxInflatedBytes);
            FUZZ_CHECK(frame.dataLength() <= WebSocketPerMessageCompressExtension::sc_maxInflatedBytes);
            FUZZ_CHECK(!frame.header().isRSV1());
        }
        WebSocketFrame const copy(frame);
        FUZZ_CHECK(copy.dataLength() == frame.dataLength());
    }
    return 0;
}
