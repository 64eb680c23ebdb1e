// Fuzzes a WebSocket connection's reading: after an upgrade that agreed on compression, the bytes a
// browser sends (frames of any kind, fragments, control frames, compressed payloads) are read as whole
// messages over an in-memory socket. Every message stays within the bound (the smaller one before a
// login, for inputs of odd length, read on a steady clock that moves on 100 ms at every reading so
// that the frame budget never makes the run wait), and what the server writes after its answer is
// whole unmasked control frames.
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "memory_network.h"
#include "tools/steady_clock.h"
#include "web/websocket.h"
#include "web/websocket_limits.h"
#include "websocket/websocket_header.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace {

std::atomic<std::int64_t> s_stepMs{0};

dvrSteadyClock::time_point steppingClock()
{
    return dvrSteadyClock::time_point(std::chrono::milliseconds(s_stepMs += 100));
}

// The stepping clock while alive.
struct SteppingClock {
    SteppingClock() : previous(dvrSteadyClock::replace(&steppingClock)) {}
    ~SteppingClock() { dvrSteadyClock::replace(previous); }
    dvrSteadyClock::Source previous;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    http::HttpRequest request;
    bool headerEnd = false;
    for (char const* line : {"GET /webview HTTP/1.1", "Host: 127.0.0.1", "Upgrade: websocket", "Connection: Upgrade",
                             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==", "Sec-WebSocket-Version: 13",
                             "Sec-WebSocket-Extensions: permessage-deflate", ""})
        request.addHeaderLine(dvr::UString::fromUTF8(line), headerEnd);
    auto* const memory = new fuzzing::MemoryNetwork(std::string(reinterpret_cast<char const*>(data), size));
    dvrSharedObject<dvrNetwork> const network(memory);
    {
        bool const beforeLogin = size % 2 == 1;
        std::optional<SteppingClock> stepping;
        if (beforeLogin)
            stepping.emplace();
        WebSocket socket(&request, network);
        if (beforeLogin)
            socket.limitBeforeLogin();
        std::uint32_t const bound =
            beforeLogin ? dvr::WebSocketLimits::maxMessageBytesBeforeLogin : WebSocket::sc_maxMessageBytes;
        // A peer that sent nothing has closed before the answer could go out.
        if (!socket.doOpen()) {
            FUZZ_CHECK(size == 0);
            return 0;
        }
        for (int message = 0; message < 64; ++message) {
            WebSocketFrame const frame = socket.waitForMessage();
            if (!frame.hasTextData() && !frame.hasBinaryData())
                break;
            FUZZ_CHECK(frame.text().size() <= bound);
            FUZZ_CHECK(frame.dataLength() <= bound);
        }
    }
    std::string const output = memory->output();
    std::size_t position = output.find("\r\n\r\n");
    FUZZ_CHECK(output.rfind("HTTP/1.1 101 ", 0) == 0 && position != std::string::npos);
    position += 4;
    while (position < output.size()) {
        FUZZ_CHECK(output.size() - position >= 2);
        WebSocketHeader const header(reinterpret_cast<std::uint8_t const*>(output.data() + position), 2);
        FUZZ_CHECK(header.isFinalFragment() && !header.isMasked());
        FUZZ_CHECK(header.opcode() == WebSocketHeader::PongFrameCode || header.opcode() == WebSocketHeader::CloseFrameCode);
        FUZZ_CHECK(header.neededPayloadBytes() == 0);
        position += 2 + header.payloadLength();
        FUZZ_CHECK(position <= output.size());
    }
    return 0;
}
