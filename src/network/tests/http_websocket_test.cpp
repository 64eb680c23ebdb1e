// The WebSocket handshake fields of a request and the answer lines of a response.
#include "network/http_websocket.h"

#include "websocket/websocket_extension.h"

#include <UnitTest++/UnitTestPP.h>

#include <memory>
#include <string>

SUITE(HttpWebSocket)
{

using http::SecWebSocketRequest;
using http::SecWebSocketResponse;
using Values = WebSocketHandshakeValues;
using Deflate = WebSocketPerMessageCompressExtension;

// Passes one header line, without its line break, and returns whether the request took it as one
// of its own.
bool add(SecWebSocketRequest& request, char const* line)
{
    return request.addHeaderLine(dvr::UString::fromUTF8(line));
}

TEST(TheFourLinesFillTheRequest)
{
    SecWebSocketRequest request;
    CHECK(add(request, "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ=="));
    // Of the two offered protocols chat is the one stored; superchat alone gives NoProtocol, as
    // the next test shows.
    CHECK(add(request, "Sec-WebSocket-Protocol: chat, superchat"));
    CHECK(add(request, "Sec-WebSocket-Version: 13"));
    CHECK(add(request, "Sec-WebSocket-Extensions: permessage-deflate"));
    CHECK_EQUAL(std::string("dGhlIHNhbXBsZSBub25jZQ=="), request.key.getUTF8());
    CHECK(request.protocol == Values::ChatProtocol);
    CHECK(request.version == Values::Version13);
    CHECK_EQUAL(1u, request.extensions.size());

    // Lines that are not ours, or not written as ours, change nothing.
    CHECK(!add(request, "sec-websocket-key: other"));
    // The colon must follow the name directly; a space before it makes the line foreign, just as
    // different letter case does.
    CHECK(!add(request, "Sec-WebSocket-Key : other"));
    CHECK(!add(request, "Sec-WebSocket-Accept: x"));
    // This line is shorter than any of the four names, so matching must cope with text that ends
    // early.
    CHECK(!add(request, "Sec-Web"));
    // Two of the refused lines carried the value "other", so the old key shows that a refusal
    // stores nothing.
    CHECK_EQUAL(std::string("dGhlIHNhbXBsZSBub25jZQ=="), request.key.getUTF8());
}

TEST(VersionsProtocolsAndRepeatedOffers)
{
    struct Case {
        char const* value;
        Values::Version version;
    };
    // Version 8 is treated as 13. The value is not trimmed at its end, so "13 " is unknown. The
    // line is accepted in each case: the return value tells whose line it is, not whether its
    // value is supported.
    for (Case const& c : {Case{"13", Values::Version13}, Case{"8", Values::Version13}, Case{"13 ", Values::UnknownVersion},
                          Case{"7", Values::UnknownVersion}}) {
        SecWebSocketRequest request;
        CHECK(add(request, (std::string("Sec-WebSocket-Version: ") + c.value).c_str()));
        CHECK(request.version == c.version);
    }
    SecWebSocketRequest request;
    CHECK(add(request, "Sec-WebSocket-Protocol: superchat"));
    CHECK(request.protocol == Values::NoProtocol);

    // Offers may share one line or be spread over repeated lines, and both forms must give the
    // same list. The unknown "bogus" is dropped, which leaves two entries.
    SecWebSocketRequest one;
    CHECK(add(one, "Sec-WebSocket-Extensions: permessage-deflate, permessage-deflate; client_max_window_bits, bogus"));
    SecWebSocketRequest two;
    CHECK(add(two, "Sec-WebSocket-Extensions: permessage-deflate"));
    CHECK(add(two, "Sec-WebSocket-Extensions: permessage-deflate; client_max_window_bits"));
    for (SecWebSocketRequest const* r : {&one, &two}) {
        // REQUIRE ends the test if the count is wrong, because the next lines index both entries.
        REQUIRE CHECK_EQUAL(2u, r->extensions.size());
        // Zero parameters first and one second shows that the order of the offers is kept.
        CHECK_EQUAL(0u, dynamic_cast<Deflate&>(*r->extensions[0]).parameters().size());
        CHECK_EQUAL(1u, dynamic_cast<Deflate&>(*r->extensions[1]).parameters().size());
    }
}

TEST(CopiesOwnTheirExtensions)
{
    // The source is on the heap so that it can be destroyed before its copies are read.
    auto source = std::make_unique<SecWebSocketRequest>();
    add(*source, "Sec-WebSocket-Key: k");
    add(*source, "Sec-WebSocket-Protocol: chat");
    add(*source, "Sec-WebSocket-Version: 13");
    add(*source, "Sec-WebSocket-Extensions: permessage-deflate");
    SecWebSocketRequest const copy(*source);
    SecWebSocketRequest assigned;
    assigned = *source;
    // Different pointers show that the extension object was cloned, not shared.
    CHECK(copy.extensions[0] != source->extensions[0]);
    // From here on, a copy that still pointed into the source would read freed memory.
    source.reset();
    // The cast gives both list elements the same pointer type; otherwise the braced list could not
    // be deduced.
    for (SecWebSocketRequest const* r : {&copy, static_cast<SecWebSocketRequest const*>(&assigned)}) {
        CHECK_EQUAL(std::string("k"), r->key.getUTF8());
        CHECK(r->protocol == Values::ChatProtocol && r->version == Values::Version13);
        REQUIRE CHECK_EQUAL(1u, r->extensions.size());
        CHECK(dynamic_cast<Deflate&>(*r->extensions[0]).method() == Deflate::Deflate);
    }
}

TEST(AcceptValueAndAnswerLines)
{
    // The sample of the WebSocket standard.
    CHECK_EQUAL(std::string("s3pPLMBiTxaQ9kYGzzhZRbK+xOo="),
                SecWebSocketResponse::calculateAccept(dvr::UString::fromUTF8("dGhlIHNhbXBsZSBub25jZQ==")).getUTF8());
    dvr::UString const other = SecWebSocketResponse::calculateAccept(dvr::UString::fromUTF8("AAAAAAAAAAAAAAAAAAAAAA=="));
    // The accept value is a Base64 form of a 20-byte SHA-1 digest, which takes 28 characters, the
    // last one a padding sign.
    CHECK_EQUAL(28u, other.size());
    CHECK(other.getUTF8().back() == '=');
    // A key of 31 characters gives an empty result instead of a digest; the sample key above has
    // 24.
    CHECK(SecWebSocketResponse::calculateAccept(dvr::UString::fromUTF8(std::string(31, 'a'))).empty());

    // The response gets a plain pointer to this stack object, so the response must not delete it.
    // Declaring it before the response makes it outlive that pointer.
    Deflate const extension(Deflate::Deflate);
    SecWebSocketResponse response;
    CHECK(response.headerLines().empty());
    response.accept = dvr::UString::fromUTF8("abc=");
    CHECK_EQUAL(std::string("Sec-WebSocket-Accept: abc=\r\n"), response.headerLines().getUTF8());
    response.protocol = Values::ChatProtocol;
    response.extensions.push_back(const_cast<Deflate*>(&extension));
    // The expected line includes server_no_context_takeover although the extension was created
    // without parameters.
    CHECK_EQUAL(std::string("Sec-WebSocket-Accept: abc=\r\nSec-WebSocket-Protocol: chat\r\n"
                            "Sec-WebSocket-Extensions: permessage-deflate; server_no_context_takeover\r\n"),
                response.headerLines().getUTF8());
    // Without an accept value nothing is written, even though the protocol and the extension are
    // still set.
    response.accept = dvr::UString();
    CHECK(response.headerLines().empty());
}

}
