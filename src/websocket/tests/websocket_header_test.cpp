// WebSocket frame headers read from wire bytes, written back in the shortest form, and masking.
#include "websocket/websocket_header.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Pins the frame header's wire format from both directions: literal bytes are parsed and each
// property compared, and built headers are written out, measured and parsed again. The first two
// tests go through readHeader, which supplies the extended length in a second step. The last two
// call the constructor and setters directly, because they need a header that is cut short or that
// carries a masking key.
SUITE(WebSocketHeader)
{

using Bytes = std::vector<std::uint8_t>;

std::string hex(std::string const& bytes)
{
    static char const digits[] = "0123456789ABCDEF";
    std::string out;
    // The bytes are taken as unsigned: a plain char such as 0x81 may be negative, and its shifted
    // value would then index before the digits.
    for (unsigned char const c : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[c >> 4];
        out += digits[c & 0xF];
    }
    return out;
}

// Reads a header the way the connection does: two leading bytes, then the extended length.
WebSocketHeader readHeader(Bytes const& bytes)
{
    WebSocketHeader header(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    // The count is 0 when the second byte holds the length itself, 2 after the marker 126 and 8
    // after 127.
    if (header.neededPayloadBytes() > 0)
        header.setPayloadLength(bytes.data() + 2, static_cast<std::uint32_t>(bytes.size() - 2));
    return header;
}

TEST(LeadingBytesGiveFlagsOpcodeAndLength)
{
    struct Case {
        char const* name;
        Bytes bytes;
        bool final;
        WebSocketHeader::Opcode opcode;
        bool rsv1;
        bool masked;
        std::uint64_t length;
        // Compared after readHeader has supplied the length, so it is the size of the extended
        // form, not the number of bytes still outstanding.
        std::uint32_t needed;
    };
    // Extended lengths are big-endian: 0x80 0x00 is 128 * 256 = 32768, and 0x80 as the fourth of
    // eight bytes is 128 * 2^32 = 549755813888, which a 32-bit length would lose. In 0xB1 the bits
    // 0x20 and 0x10 are RSV2 and RSV3, leaving the final bit and opcode 1.
    Case const cases[] = {
        {"continuation", {0x80, 0x08}, true, WebSocketHeader::ContinuationFrameCode, false, false, 8, 0},
        {"text fragment", {0x01, 0x3F}, false, WebSocketHeader::TextFrameCode, false, false, 63, 0},
        {"rsv1", {0xC0, 0x08}, true, WebSocketHeader::ContinuationFrameCode, true, false, 8, 0},
        {"length 100", {0x81, 100}, true, WebSocketHeader::TextFrameCode, false, false, 100, 0},
        {"length 125", {0x81, 125}, true, WebSocketHeader::TextFrameCode, false, false, 125, 0},
        {"16-bit length", {0x81, 126, 0x80, 0x00}, true, WebSocketHeader::TextFrameCode, false, false, 32768, 2},
        {"64-bit length", {0x81, 127, 0, 0, 0, 0x80, 0, 0, 0, 0}, true, WebSocketHeader::TextFrameCode, false, false,
         549755813888ULL, 8},
        {"masked", {0x80, 0x85}, true, WebSocketHeader::ContinuationFrameCode, false, true, 5, 0},
        {"ping", {0x89, 0}, true, WebSocketHeader::PingFrameCode, false, false, 0, 0},
        {"pong", {0x8A, 0}, true, WebSocketHeader::PongFrameCode, false, false, 0, 0},
        {"close", {0x88, 0}, true, WebSocketHeader::CloseFrameCode, false, false, 0, 0},
        {"binary", {0x82, 0}, true, WebSocketHeader::BinaryFrameCode, false, false, 0, 0},
        {"reserved 3", {0x83, 0}, true, WebSocketHeader::InvalidFrameCode, false, false, 0, 0},
        {"reserved 11", {0x8B, 0}, true, WebSocketHeader::InvalidFrameCode, false, false, 0, 0},
        {"rsv2 and rsv3 ignored", {0xB1, 0}, true, WebSocketHeader::TextFrameCode, false, false, 0, 0},
    };
    for (Case const& c : cases) {
        WebSocketHeader const header = readHeader(c.bytes);
        CHECK_CASE_EQUAL(c.name, c.final, header.isFinalFragment());
        CHECK_CASE_EQUAL(c.name, static_cast<int>(c.opcode), static_cast<int>(header.opcode()));
        CHECK_CASE_EQUAL(c.name, c.opcode != WebSocketHeader::InvalidFrameCode, header.isOk());
        CHECK_CASE_EQUAL(c.name, c.rsv1, header.isRSV1());
        CHECK_CASE_EQUAL(c.name, c.masked, header.isMasked());
        CHECK_CASE_EQUAL(c.name, c.needed, header.neededPayloadBytes());
        CHECK_CASE_EQUAL(c.name, c.length, header.payloadLength());
    }
}

TEST(HeadersAreWrittenInTheShortestFormAndReadBack)
{
    // The lengths sit on both sides of each change of form: 125 and 126, 65535 and 65536.
    for (std::uint64_t const length : {0ULL, 1ULL, 100ULL, 125ULL, 126ULL, 127ULL, 65534ULL, 65535ULL, 65536ULL}) {
        WebSocketHeader const built(true, WebSocketHeader::ContinuationFrameCode, length, false);
        std::string const wire = built.header();
        // 126 already takes four bytes, since 126 and 127 in the seven-bit field are markers and
        // not lengths.
        std::size_t const expectedSize = length < 126 ? 2 : length <= 65535 ? 4 : 10;
        CHECK_CASE_EQUAL(length, expectedSize, wire.size());
        Bytes const bytes(wire.begin(), wire.end());
        WebSocketHeader const read = readHeader(bytes);
        CHECK_CASE_EQUAL(length, static_cast<std::uint32_t>(expectedSize - 2), read.neededPayloadBytes());
        CHECK_CASE_EQUAL(length, length, read.payloadLength());
        CHECK_CASE(length, read.isFinalFragment() && read.opcode() == WebSocketHeader::ContinuationFrameCode);
    }
    // A length that came in a longer form than it needs goes back in the short one; RSV1 survives.
    CHECK_EQUAL("81 05", hex(readHeader({0x81, 0x7E, 0x00, 0x05}).header()));
    CHECK_EQUAL("C0 08", hex(readHeader({0xC0, 0x08}).header()));
    CHECK(readHeader({0xC0, 0x08}).isRSV1());
}

TEST(TooFewBytesAreRefusedOrLeaveTheHeaderWaiting)
{
    Bytes const one = {0x81};
    try {
        WebSocketHeader const header(one.data(), 1);
        // Reached only if the constructor accepted a single byte.
        CHECK(false);
    } catch (std::out_of_range const& error) {
        CHECK_EQUAL("WebSocketHeader buffer too short", std::string(error.what()));
    }
    // The marker 127 announces eight length bytes, but only three follow.
    Bytes const bytes = {0x81, 127, 0, 0, 0};
    WebSocketHeader header(bytes.data(), 2);
    header.setPayloadLength(bytes.data() + 2, 3);
    CHECK(!header.isPayloadLengthSet());
    // An unset length also reads as 0, so only isPayloadLengthSet tells it from an empty payload.
    CHECK_EQUAL(0u, header.payloadLength());
}

TEST(MaskingTouchesOnlyThePayloadAndIsItsOwnInverse)
{
    Bytes const bytes = {0x80, 0x85};
    WebSocketHeader header(bytes.data(), 2);
    std::uint8_t const key[] = {1, 2, 3, 4};
    header.setMaskingKey(key, 4);
    // The sixth byte lies beyond the payload length of 5 and also ends the string compared last.
    std::uint8_t payload[] = {'h', 'e', 'l', 'l', 'o', 0};
    header.mask(payload, sizeof payload);
    CHECK_EQUAL(int('h' ^ 1), int(payload[0]));
    // The key repeats every four bytes, so index 4 uses key[0] again.
    CHECK_EQUAL(int('o' ^ 1), int(payload[4]));
    CHECK_EQUAL(0, int(payload[5]));
    header.mask(payload, sizeof payload);
    CHECK_EQUAL(std::string("hello"), std::string(reinterpret_cast<char*>(payload)));
}

}
