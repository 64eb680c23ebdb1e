// WebSocket messages: text and binary frames, their headers, and who releases their bytes.
#include "websocket/websocket_frame.h"

#include <UnitTest++/UnitTestPP.h>

#include <cstdlib>
#include <cstring>
#include <string>

SUITE(WebSocketFrame)
{

TEST(TextFramesCountTheirUTF8Bytes)
{
    WebSocketFrame const ascii(dvr::UString::fromUTF8("hello"));
    CHECK(ascii.hasTextData());
    CHECK(!ascii.hasBinaryData());
    CHECK(ascii.header().isTextFrame());
    CHECK(ascii.header().isFinalFragment());
    CHECK_EQUAL(5u, ascii.header().payloadLength());

    WebSocketFrame const accented(dvr::UString::fromUTF8("h\xC3\xA9llo"));
    CHECK_EQUAL(6u, accented.header().payloadLength());

    WebSocketFrame const empty(dvr::UString{});
    CHECK(!empty.hasTextData());
    CHECK(!empty.hasBinaryData());
    CHECK(empty.header().isTextFrame());
    CHECK_EQUAL(0u, empty.header().payloadLength());
}

TEST(BorrowedBytesStayTheCallersAndCopiesOwnADuplicate)
{
    std::uint8_t bytes[] = {1, 2, 3, 4, 5};
    {
        WebSocketFrame const frame(bytes, 5, false);
        CHECK(frame.hasBinaryData());
        CHECK(frame.header().isBinaryFrame());
        CHECK_EQUAL(5u, frame.dataLength());
        WebSocketFrame const copy(frame);
        CHECK(copy.data() != bytes);
        CHECK_EQUAL(0, std::memcmp(copy.data(), bytes, 5));
    }
    // Under the address sanitizer a free of the caller's array, or a leak of the copy's block, fails.
    CHECK_EQUAL(5, int(bytes[4]));
}

TEST(OwnedBytesAreReleasedWhenReplaced)
{
    auto* const first = static_cast<std::uint8_t*>(std::malloc(8));
    WebSocketFrame frame(first, 8, true);
    auto* const second = static_cast<std::uint8_t*>(std::malloc(3));
    frame.setData(second, 3, true); // the first block is released here (the leak checker would tell)
    CHECK_EQUAL(3u, frame.header().payloadLength());
    frame.setText(dvr::UString::fromUTF8("ab"));
    CHECK(!frame.hasBinaryData());
    CHECK_EQUAL(0u, frame.dataLength());
    CHECK(frame.header().isTextFrame());
    CHECK_EQUAL(2u, frame.header().payloadLength());
}

}
