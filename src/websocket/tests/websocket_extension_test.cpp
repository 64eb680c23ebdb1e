// Per-message compression: reading offers, the golden compressed form, inflating with the kept
// stream, failures, and Debian's python3 zlib as the independent peer on both sides.
#include "websocket/websocket_extension.h"

#include "testing/case_check.h"
#include "testing/temp_folder.h"
#include "websocket/websocket_frame.h"

#include <UnitTest++/UnitTestPP.h>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

SUITE(WebSocketExtension)
{

using Extension = WebSocketPerMessageCompressExtension;
using dvr::UString;

std::string hex(std::uint8_t const* bytes, std::size_t size)
{
    static char const digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        if (!out.empty())
            out += ' ';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0xF];
    }
    return out;
}

std::vector<std::uint8_t> unhex(std::string const& text)
{
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

// A received compressed message as the connection hands it over: its payload in an owned block, and
// the header that came with it (RSV1, the opcode, the payload length).
std::unique_ptr<WebSocketFrame> received(std::vector<std::uint8_t> const& payload, WebSocketHeader::Opcode opcode)
{
    auto frame = std::make_unique<WebSocketFrame>();
    auto* const block = static_cast<std::uint8_t*>(std::malloc(payload.size() + 1));
    if (!payload.empty())
        std::memcpy(block, payload.data(), payload.size());
    frame->setData(block, static_cast<std::uint32_t>(payload.size()), true);
    std::uint8_t const lead[2] = {static_cast<std::uint8_t>(0xC0 | opcode), 0};
    WebSocketHeader header(lead, 2);
    header.setPayloadLength(payload.size());
    frame->setHeader(header);
    return frame;
}

// Runs a python3 script from Debian's interpreter with the arguments; its standard output.
std::string python(std::string const& script, std::string const& argument)
{
    dvr::testing::TempFolder const folder;
    std::string const file = folder.write("peer.py", script).string();
    std::string const command = "/usr/bin/python3 '" + file + "' '" + argument + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string out;
    char buffer[4096];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr)
        out += buffer;
    return out;
}

TEST(OffersAreReadOrDeclined)
{
    struct Case {
        char const* offer;
        bool made;
        std::vector<Extension::ParameterType> parameters;
    };
    Case const cases[] = {
        {"permessage-deflate; client_no_context_takeover; server_max_window_bits", true,
         {Extension::ClientNoContextTakeover, Extension::ServerMaxWindowBits}},
        {"permessage-deflate", true, {}},
        {"permessage-deflate; client_max_window_bits", true, {Extension::ClientMaxWindowBits}},
        {"permessage-deflate; client_max_window_bits=10", true, {}},
        {"permessage-deflate; bogus; server_no_context_takeover", true, {Extension::ServerNoContextTakeover}},
        {"permessage-deflate; server_max_window_bits=15", true, {}},
        // The server's window is always 15 bits: a smaller limit cannot be agreed to.
        {"permessage-deflate; server_max_window_bits=10", false, {}},
        {"permessage-deflate; server_max_window_bits = \"9\"", false, {}},
        {"x-webkit-deflate-frame", false, {}},
        {"Permessage-Deflate", false, {}},
        {"permessage-deflate ; client_max_window_bits", false, {}},
        {"", false, {}},
    };
    for (Case const& c : cases) {
        std::unique_ptr<WebSocketExtension> const made(WebSocketExtension::create(UString::fromUTF8(c.offer)));
        CHECK_CASE_EQUAL(c.offer, c.made, made != nullptr);
        auto const* const deflate = dynamic_cast<Extension const*>(made.get());
        if (!c.made || deflate == nullptr)
            continue;
        CHECK_CASE_EQUAL(c.offer, static_cast<int>(Extension::Deflate), static_cast<int>(deflate->method()));
        CHECK_CASE_EQUAL(c.offer, c.parameters.size(), deflate->parameters().size());
        for (std::size_t i = 0; i < c.parameters.size() && i < deflate->parameters().size(); ++i) {
            CHECK_CASE_EQUAL(c.offer, static_cast<int>(c.parameters[i]), static_cast<int>(deflate->parameters()[i].type));
            CHECK_CASE_EQUAL(c.offer, 0, deflate->parameters()[i].value);
        }
        CHECK_CASE_EQUAL(c.offer, std::string("Sec-WebSocket-Extensions: permessage-deflate; server_no_context_takeover"),
                         deflate->responseHeaderLine().getUTF8());
    }
    CHECK(Extension(Extension::UnknownMethod).responseHeaderLine().empty());
    CHECK_EQUAL(std::string("deflate"), Extension::toString(Extension::Deflate).getUTF8());
    CHECK(Extension::toMethod(UString::fromUTF8("Deflate")) == Extension::UnknownMethod);
    CHECK(Extension::toParameterType(UString::fromUTF8("client_max_window_bits")) == Extension::ClientMaxWindowBits);
}

TEST(ATextMessageCompressesToItsGoldenFormAndBack)
{
    Extension const extension(Extension::Deflate);
    WebSocketFrame frame(UString::fromUTF8("abcdefg"));
    extension.processResponse(frame);
    CHECK(frame.header().isRSV1());
    CHECK(frame.header().isTextFrame());
    CHECK(!frame.hasTextData());
    CHECK_EQUAL("4B 4C 4A 4E 49 4D 4B 07 00 00", hex(frame.data(), frame.dataLength()));
    CHECK_EQUAL(10u, frame.header().payloadLength());

    // A second extension (an offer made twice) finds binary data and leaves the frame alone.
    Extension(Extension::Deflate).processResponse(frame);
    CHECK_EQUAL(10u, frame.dataLength());

    CHECK(extension.processRequest(frame, frame.data(), frame.dataLength()));
    CHECK_EQUAL(std::string("abcdefg"), frame.text().getUTF8());
    CHECK(frame.header().isTextFrame());
    CHECK(!frame.header().isRSV1());
}

TEST(BinaryFramesAndUnknownMethodsPassUncompressed)
{
    std::uint8_t bytes[] = {1, 2, 3};
    WebSocketFrame binary(bytes, 3, false);
    Extension(Extension::Deflate).processResponse(binary);
    CHECK(!binary.header().isRSV1());
    CHECK(binary.data() == bytes);
    WebSocketFrame text(UString::fromUTF8("abc"));
    Extension(Extension::UnknownMethod).processResponse(text);
    CHECK_EQUAL(std::string("abc"), text.text().getUTF8());
}

TEST(MessagesOfOurOwnSideInflateOneAfterAnother)
{
    // Every message the server compresses ends its stream with a final block; the inflater of a
    // client that does the same must start afresh with each message, not answer empty texts.
    Extension const sender(Extension::Deflate);
    Extension const receiver(Extension::Deflate);
    for (char const* text : {"first message", "second message", "third"}) {
        WebSocketFrame frame(UString::fromUTF8(text));
        sender.processResponse(frame);
        CHECK_CASE(text, receiver.processRequest(frame, frame.data(), frame.dataLength()));
        CHECK_CASE_EQUAL(text, std::string(text), frame.text().getUTF8());
    }
}

TEST(CorruptDataAndOversizedMessagesFail)
{
    Extension const extension(Extension::Deflate);
    WebSocketFrame plain(UString::fromUTF8("abc"));
    CHECK(!extension.processRequest(plain, nullptr, 0));
    CHECK_EQUAL(std::string("abc"), plain.text().getUTF8());

    // A small message that inflates past the bound (two million zero bytes) fails, frame unchanged.
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string const zeros(2000000, 'a');
    std::vector<std::uint8_t> bomb(deflateBound(&stream, zeros.size()));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    stream.avail_in = static_cast<uInt>(zeros.size());
    stream.next_out = bomb.data();
    stream.avail_out = static_cast<uInt>(bomb.size());
    deflate(&stream, Z_SYNC_FLUSH);
    bomb.resize(bomb.size() - stream.avail_out - 4);
    deflateEnd(&stream);
    auto const big = received(bomb, WebSocketHeader::TextFrameCode);
    CHECK(!extension.processRequest(*big, big->data(), big->dataLength()));
    CHECK(big->hasBinaryData());

    // With a lower limit, a message inflating just past it fails and one up to it inflates.
    for (std::size_t const size : {std::size_t(100), std::size_t(101)}) {
        Extension limited(Extension::Deflate);
        limited.limitInflatedBytes(100);
        WebSocketFrame frame(UString::fromUTF8(std::string(size, 'z')));
        Extension(Extension::Deflate).processResponse(frame);
        CHECK_CASE_EQUAL(size, size == 100, limited.processRequest(frame, frame.data(), frame.dataLength()));
    }

    Extension const broken(Extension::Deflate);
    std::vector<std::uint8_t> const garbage = {0xFF, 0xFF, 0xFF, 0xFF, 0x12};
    auto const bad = received(garbage, WebSocketHeader::TextFrameCode);
    CHECK(!broken.processRequest(*bad, bad->data(), bad->dataLength()));
    WebSocketFrame good(UString::fromUTF8("abcdefg"));
    Extension(Extension::Deflate).processResponse(good);
    CHECK(!broken.processRequest(good, good.data(), good.dataLength()));

    // A clone has its own stream: the broken one's state does not reach it.
    std::unique_ptr<WebSocketExtension> const clone(broken.clone());
    CHECK(clone->processRequest(good, good.data(), good.dataLength()));
    CHECK_EQUAL(std::string("abcdefg"), good.text().getUTF8());
    CHECK(dynamic_cast<Extension const&>(*clone).parameters().empty());
}

TEST(PythonsZlibIsThePeerOnBothSides)
{
    // The client side: messages flushed with context takeover and their tails removed, as browsers
    // send them; the second refers back to the first.
    std::string const client = python(
        "import sys, zlib\n"
        "c = zlib.compressobj(wbits=-15)\n"
        "for m in (b'hello hello hello hello', b'hello hello hello again'):\n"
        "    d = c.compress(m) + c.flush(zlib.Z_SYNC_FLUSH)\n"
        "    assert d.endswith(b'\\x00\\x00\\xff\\xff')\n"
        "    print(d[:-4].hex())\n",
        "");
    std::size_t const newline = client.find('\n');
    REQUIRE CHECK(newline != std::string::npos);
    Extension const receiver(Extension::Deflate);
    auto const first = received(unhex(client.substr(0, newline)), WebSocketHeader::TextFrameCode);
    CHECK(receiver.processRequest(*first, first->data(), first->dataLength()));
    CHECK_EQUAL(std::string("hello hello hello hello"), first->text().getUTF8());
    auto const second = received(unhex(client.substr(newline + 1)), WebSocketHeader::TextFrameCode);
    CHECK(receiver.processRequest(*second, second->data(), second->dataLength()));
    CHECK_EQUAL(std::string("hello hello hello again"), second->text().getUTF8());

    // The server side: what we send, with the tail put back, inflates in python to the text.
    WebSocketFrame sent(UString::fromUTF8("caf\xC3\xA9 au lait"));
    Extension(Extension::Deflate).processResponse(sent);
    std::string packed;
    for (std::uint32_t i = 0; i < sent.dataLength(); ++i) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", sent.data()[i]);
        packed += two;
    }
    std::string const inflated = python("import sys, zlib\n"
                                        "d = zlib.decompressobj(wbits=-15)\n"
                                        "print(d.decompress(bytes.fromhex(sys.argv[1]) + b'\\x00\\x00\\xff\\xff').hex())\n",
                                        packed);
    CHECK_EQUAL(std::string("636166c3a9206175206c616974\n"), inflated);
}

}
