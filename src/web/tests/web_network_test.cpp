// The web server's transport over loopback: reading requests (limits, stray lines, bodies, closing),
// the answers' heads and bodies, compression, files, stylesheet includes and pictures.
#include "web/web_network.h"

#include "loopback_peer.h"

#include "codecs/codec_jpeg.h"
#include "image/image.h"
#include "image/tests/picture_settings.h"
#include "network/http_response.h"
#include "runtime/dynamic_buffer.h"
#include "testing/case_check.h"
#include "testing/temp_folder.h"
#include "xml/soap_envelope.h"

#include <UnitTest++/UnitTestPP.h>

#include <zlib.h>

#include <cstdlib>
#include <string>

// Runs the transport against real loopback sockets: an Endpoint accepts the connection, a
// RawClient plays the browser, and a WebNetwork serves the other end. Nearly every case writes raw
// request bytes, lets the transport read them with receiveRequest, sends an answer and then checks
// the bytes that reached the client. The request has to be read first, because its method and its
// Accept-Encoding line shape the answer. Client and transport share one thread, which works
// because the socket buffers hold what one side has written until the other reads it. Two tests
// need no connection and call static helpers directly.
SUITE(WebNetwork)
{

    using dvr::WebNetwork;
    using web_testing::Endpoint;
    using web_testing::RawClient;

    // One connection: the client's side and the server's transport over it.
    struct Connection {
        // The order of the members matters: the client connects while it is built, and only then
        // can endpoint.next() deliver the accepted connection. With the two swapped, next() would
        // wait for a client that does not exist yet.
        explicit Connection(Endpoint& endpoint) : client(endpoint.port()), transport(endpoint.next(), nullptr) {}
        RawClient client;
        WebNetwork transport;
    };

    // The value of a head line, empty when the head lacks it.
    std::string headValue(std::string const& head, std::string const& name)
    {
        // The line break in front ties the match to the start of a line, so asking for "Type" does
        // not find "Content-Type". The comparison is case-sensitive.
        std::size_t const start = head.find("\r\n" + name + ": ");
        if (start == std::string::npos)
            return {};
        // The 4 covers the line break before the name and the colon and space after it. For
        // "Content-Length", 14 characters long, the value begins 18 past start.
        std::size_t const value = start + name.size() + 4;
        // RawClient::head() keeps the closing empty line, so a line break follows the last value
        // too.
        return head.substr(value, head.find("\r\n", value) - value);
    }

    // Unpacks a complete gzip stream. Broken or truncated input ends the loop with an error code
    // and returns what was unpacked so far, which the callers notice because they compare the
    // whole text.
    std::string gunzip(std::string const& bytes)
    {
        z_stream stream{};
        // 15 is the largest window size, and adding 16 makes zlib accept only the gzip format, so
        // a body in plain zlib format would fail here.
        inflateInit2(&stream, 15 + 16);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        stream.avail_in = static_cast<uInt>(bytes.size());
        std::string out;
        int result = Z_OK;
        // Z_OK means there is more to do; the end of the stream and every error give another value
        // and leave the loop.
        while (result == Z_OK) {
            char chunk[65536];
            stream.next_out = reinterpret_cast<Bytef*>(chunk);
            stream.avail_out = sizeof chunk;
            result = inflate(&stream, Z_NO_FLUSH);
            // avail_out is the unused rest of the chunk, so the difference is what this round
            // produced.
            out.append(chunk, sizeof chunk - stream.avail_out);
        }
        inflateEnd(&stream);
        return out;
    }

    TEST(DirectoryParts)
    {
        struct Case {
            char const* path;
            char const* dir;
        };
        // The last slash and what follows it are cut off: "a/b/c" gives "a/b", and "/file" gives
        // an empty text because nothing stands before its slash. A backslash does not count as a
        // separator.
        for (Case const& c : {Case{"/cameras/Vlxkam-4", "/cameras"}, Case{"", ""}, Case{"\\path\\to\\file", ""},
                              Case{"/file", ""}, Case{"a/b/c", "a/b"}})
            CHECK_CASE_EQUAL(c.path, std::string(c.dir), WebNetwork::dirName(dvr::UString::fromUTF8(c.path)).getUTF8());
    }

    // Covers the text replacement of include elements, from plain insertion to malformed elements
    // and endless nesting.
    TEST(StylesheetIncludesAreInlined)
    {
        dvr::testing::TempFolder const folder;
        // A full stylesheet, with an XML declaration, a root element and an include of its own, to
        // show that the wrapping is removed and that nesting is followed.
        folder.write("part.xsl", "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                 "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                                 "<x/><xsl:include href=\"inner.xsl\"/></xsl:stylesheet>");
        // A bare fragment without a stylesheet element, which is inserted as it stands.
        folder.write("inner.xsl", "<y/>");
        folder.write("self.xsl", "<xsl:include href=\"self.xsl\"/>");
        dvr::UString const dir = dvr::UString::fromUTF8(folder.path().string());
        CHECK_EQUAL(std::string("<a/>"), WebNetwork::processXslIncludes("<a/>", dir));
        // An include without href makes the whole result empty instead of leaving the element in
        // place; the next check shows the same for one that is not closed by "/>".
        CHECK(WebNetwork::processXslIncludes("<xsl:include name=\"x\"/>", dir).empty());
        CHECK(WebNetwork::processXslIncludes("<xsl:include href=\"x.xsl\">", dir).empty());
        // Only the content of the root element of part.xsl is kept, between two comments that name
        // the file. The fragment inside it gets no such comments, just a line break after it.
        CHECK_EQUAL(std::string("<a><!-- part.xsl starts --><x/><y/>\n<!-- part.xsl ends -->\n</a>"),
                    WebNetwork::processXslIncludes("<a><xsl:include href=\"part.xsl\"/></a>", dir));
        // Including one file twice side by side is allowed, since only nesting is limited. The
        // second element also shows that a space before "/>" is accepted.
        CHECK_EQUAL(std::string("1<y/>\n2<y/>\n3"),
                    WebNetwork::processXslIncludes(
                        "1<xsl:include href=\"inner.xsl\"/>2<xsl:include href=\"inner.xsl\" />3", dir));
        // A stylesheet that includes itself ends at the depth guard instead of growing for ever.
        CHECK(WebNetwork::processXslIncludes("<xsl:include href=\"self.xsl\"/>", dir).empty());
    }

    // Each block opens its own connection, because several of them leave it in a state in which no
    // further request can be read.
    TEST(RequestsAreReadWithinTheirLimits)
    {
        Endpoint endpoint;
        {
            // A stray empty line is skipped; a head of exactly the limit is taken, one byte more is not.
            Connection c(endpoint);
            std::string const first = "GET /a HTTP/1.1";
            std::string const host = "Host: h";
            c.client.write("\r\n" + first + "\r\n" + host + "\r\n\r\n");
            // The limit counts the lines without their line breaks: 15 bytes for the request line
            // and 7 for the host line make 22. The second request has 23 and is refused under the
            // same limit.
            CHECK(c.transport.receiveRequest(static_cast<unsigned>(first.size() + host.size())));
            CHECK_EQUAL(std::string("/a"), c.transport.request.path.getUTF8());
            c.client.write(first + "\r\n" + host + "x\r\n\r\n");
            CHECK(!c.transport.receiveRequest(static_cast<unsigned>(first.size() + host.size())));
        }
        {
            // A body without length is not read: what follows is the next request.
            Connection c(endpoint);
            // Both requests arrive in one write, so the transport must keep the bytes after the
            // first head for the next call.
            c.client.write("POST /p HTTP/1.1\r\nContent-Length: 0\r\n\r\nGET /next HTTP/1.1\r\n\r\n");
            CHECK(c.transport.receiveRequest(WebNetwork::sc_maxHeadBytes));
            CHECK(c.transport.request.content.empty());
            CHECK(c.transport.receiveRequest(WebNetwork::sc_maxHeadBytes));
            CHECK_EQUAL(std::string("/next"), c.transport.request.path.getUTF8());
            c.client.write("POST /p HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello");
            CHECK(c.transport.receiveRequest(WebNetwork::sc_maxHeadBytes));
            // The body is read by the same receiveRequest call as its head and is ready in
            // request.content when the call returns.
            CHECK_EQUAL(std::string("hello"), c.transport.request.content);
            CHECK(!c.transport.bodyTooLarge());
        }
        {
            // A body too large to read is never taken for request lines: the connection ends after it.
            Connection c(endpoint);
            c.client.write("POST /p HTTP/1.1\r\nContent-Length: 1000000\r\n\r\nGET /smuggled HTTP/1.1\r\n\r\n");
            // The head itself is still accepted, so an answer can be sent; bodyTooLarge() tells
            // the caller that the body was left unread.
            CHECK(c.transport.receiveRequest(WebNetwork::sc_maxHeadBytes));
            CHECK(c.transport.bodyTooLarge());
            CHECK(!c.transport.receiveRequest(WebNetwork::sc_maxHeadBytes));
        }
        struct Case {
            char const* name;
            char const* head;
            bool keepsOpen;
        };
        // Here a missing Connection line keeps even an HTTP/1.0 connection open, an unknown value
        // changes nothing, and "close" is recognised in any case.
        Case const cases[] = {
            {"HTTP/1.0 without Connection", "GET / HTTP/1.0\r\n\r\n", true},
            {"HTTP/1.0 upgrade", "GET / HTTP/1.0\r\nConnection: Upgrade\r\n\r\n", false},
            {"close", "GET / HTTP/1.1\r\nConnection: CLOSE\r\n\r\n", false},
            {"HTTP/1.1 unknown value", "GET / HTTP/1.1\r\nConnection: whatever\r\n\r\n", true},
        };
        for (Case const& test : cases) {
            Connection c(endpoint);
            // The second request is already waiting behind the first, so a refusal to read it
            // comes from the Connection rule and not from missing input.
            c.client.write(std::string(test.head) + "GET /second HTTP/1.1\r\n\r\n");
            CHECK_CASE(test.name, c.transport.receiveRequest(WebNetwork::sc_maxHeadBytes));
            CHECK_CASE_EQUAL(test.name, test.keepsOpen, c.transport.receiveRequest(WebNetwork::sc_maxHeadBytes));
        }
        {
            // After the first request, the next must start within 400 ms.
            Connection c(endpoint);
            c.client.write("GET / HTTP/1.1\r\n\r\n");
            CHECK(c.transport.receiveRequest(WebNetwork::sc_maxHeadBytes));
            // The client is still connected at this point, so the false comes from the time limit
            // and not from a closed socket.
            CHECK(!c.transport.receiveRequest(WebNetwork::sc_maxHeadBytes));
        }
    }

    TEST(AnswersCarryExactLengthsAndOnlyTheirHeadForHEAD)
    {
        Endpoint endpoint;
        {
            Connection c(endpoint);
            c.client.write("GET / HTTP/1.1\r\n\r\n");
            REQUIRE CHECK(c.transport.receiveRequest(WebNetwork::sc_maxHeadBytes));
            // The length is given explicitly because a string made from the literal alone would
            // stop at the zero byte. The answer must carry all three bytes.
            http::HttpResponse answer(http::Ok, std::string("a\0b", 3), http::TextPlain,
                                      http::UnknownContentDisposition);
            CHECK(c.transport.sendResponse(answer));
            std::string const head = c.client.head();
            CHECK_EQUAL(std::string("3"), headValue(head, "Content-Length"));
            CHECK_EQUAL(std::string("a\0b", 3), c.client.read(3));
        }
        {
            Connection c(endpoint);
            // The request accepts gzip, yet the head is expected to give the uncompressed length
            // of 5000 and no encoding.
            c.client.write("HEAD / HTTP/1.1\r\nAccept-Encoding: gzip\r\n\r\n");
            REQUIRE CHECK(c.transport.receiveRequest(WebNetwork::sc_maxHeadBytes));
            CHECK(c.transport.send(std::string(5000, 'x'), http::TextHtmlUtf8, dvr::UString(), -1));
            std::string const head = c.client.head();
            CHECK_EQUAL(std::string("5000"), headValue(head, "Content-Length"));
            CHECK(headValue(head, "Content-Encoding").empty());
        }
    }

    // Every case is compressed; what differs by type is how long a browser may keep the answer and
    // whether it gets a tag.
    TEST(TextsAreCompressedAndCachedByType)
    {
        Endpoint endpoint;
        struct Case {
            char const* name;
            http::ContentType type;
            char const* etag;
            int maxAge;
            char const* cache;
        };
        // A script sent without an age may be kept for 365 * 24 * 3600 = 31536000 s. A page is
        // never stored, even though this case passes both a tag and an age.
        Case const cases[] = {
            {"script", http::TextJavascript, "", -1, "max-age=31536000"},
            {"tagged style sheet", http::TextCss, "v7", 60, "max-age=60"},
            {"page", http::TextHtmlUtf8, "v7", 60, "no-store"},
        };
        for (Case const& test : cases) {
            Connection c(endpoint);
            c.client.write("GET / HTTP/1.1\r\nAccept-Encoding: gzip\r\n\r\n");
            REQUIRE CHECK(c.transport.receiveRequest(WebNetwork::sc_maxHeadBytes));
            std::string const text(20000, 'a');
            CHECK_CASE(test.name, c.transport.send(text, test.type, dvr::UString::fromUTF8(test.etag), test.maxAge));
            std::string const head = c.client.head();
            CHECK_CASE_EQUAL(test.name, std::string("gzip"), headValue(head, "Content-Encoding"));
            CHECK_CASE_EQUAL(test.name, std::string(test.cache), headValue(head, "Cache-Control"));
            // A tag is expected only with a non-empty value, a positive age and a type other than
            // a page, which leaves just the style sheet. It is sent in double quotes.
            CHECK_CASE_EQUAL(
                test.name,
                std::string(*test.etag != 0 && test.maxAge > 0 && test.type != http::TextHtmlUtf8 ? "\"v7\"" : ""),
                headValue(head, "ETag"));
            // The length counts the compressed bytes. If the head lacks it, stoul throws on the
            // empty text and the test fails here.
            std::size_t const length = std::stoul(headValue(head, "Content-Length"));
            CHECK_CASE(test.name, text == gunzip(c.client.read(length)));
        }
    }

    TEST(SoapEnvelopesAreSentAsSoap)
    {
        Endpoint endpoint;
        Connection c(endpoint);
        c.client.write("GET / HTTP/1.1\r\n\r\n");
        REQUIRE CHECK(c.transport.receiveRequest(WebNetwork::sc_maxHeadBytes));
        // A null envelope is refused without writing anything; otherwise the head read below would
        // not be that of the real envelope.
        CHECK(!c.transport.sendSoap(nullptr));
        SOAPEnvelope const envelope;
        CHECK(c.transport.sendSoap(&envelope));
        std::string const head = c.client.head();
        CHECK_EQUAL(std::string("application/soap+xml"), headValue(head, "Content-Type"));
        std::string const body = c.client.read(std::stoul(headValue(head, "Content-Length")));
        CHECK(body.find("Envelope") != std::string::npos);
        // The namespace is that of SOAP 1.2, which goes with the content type application/soap+xml
        // checked above.
        CHECK(body.find("http://www.w3.org/2003/05/soap-envelope") != std::string::npos);
    }

    TEST(FilesAreSentWholeStreamedOrRefusedWithoutTheirFolder)
    {
        dvr::testing::TempFolder const folder;
        // The two sizes lie one byte apart, at 999999 and 1000000, so they test both sides of the
        // limit from which a file is streamed instead of loaded whole.
        std::string const small = folder.write("small.js", std::string(999999, 's')).string();
        std::string const large = folder.write("large.bin", std::string(1000000, 'l')).string();
        Endpoint endpoint;
        // Every request here accepts gzip, so an answer without it is the transport's own choice.
        auto request = [&](Connection& c) {
            c.client.write("GET / HTTP/1.1\r\nAccept-Encoding: gzip\r\n\r\n");
            return c.transport.receiveRequest(WebNetwork::sc_maxHeadBytes);
        };
        {
            Connection c(endpoint);
            REQUIRE CHECK(request(c));
            CHECK(c.transport.sendFile(dvr::UString::fromUTF8(small), http::TextJavascript));
            std::string const head = c.client.head();
            CHECK_EQUAL(std::string("gzip"), headValue(head, "Content-Encoding"));
            // Compared with == inside CHECK, so a failure does not print a megabyte of text.
            CHECK(std::string(999999, 's') == gunzip(c.client.read(std::stoul(headValue(head, "Content-Length")))));
        }
        {
            Connection c(endpoint);
            REQUIRE CHECK(request(c));
            CHECK(c.transport.sendFile(dvr::UString::fromUTF8(large), http::ImagePng));
            std::string const head = c.client.head();
            // The streamed file goes out uncompressed, and its length in the head is the size of
            // the file.
            CHECK(headValue(head, "Content-Encoding").empty());
            CHECK_EQUAL(std::string("no-store"), headValue(head, "Cache-Control"));
            CHECK_EQUAL(std::string("1000000"), headValue(head, "Content-Length"));
            CHECK(std::string(1000000, 'l') == c.client.read(1000000));
        }
        {
            Connection c(endpoint);
            REQUIRE CHECK(request(c));
            // The name contains markup so that the check of the body below would show it if the
            // page repeated the requested path.
            std::string const missing = folder.file("<b>missing</b>.html").string();
            // True although the file does not exist: the result tells that an answer was sent, and
            // the 404 page is one.
            CHECK(c.transport.sendFile(dvr::UString::fromUTF8(missing), http::TextHtmlUtf8));
            std::string const head = c.client.head();
            // rfind with position 0 looks only at the very start, so this checks the status line
            // and nothing after it.
            CHECK(head.rfind("HTTP/1.1 404 ", 0) == 0);
            CHECK_EQUAL(std::string("text/html; charset=utf-8"), headValue(head, "Content-Type"));
            // The standard page of the status: neither the folder nor the name with its markup.
            std::string const body = c.client.read(std::stoul(headValue(head, "Content-Length")));
            CHECK_EQUAL("Page was not found.\r\n", body);
        }
    }

    // The picture is decoded again on the client's side, because the head of the answer says
    // nothing about its width and height.
    TEST(PicturesAreSentAsJPEGOfTheAskedSize)
    {
        dvr::Installed<dvr::ImageSettings, image_test::PictureSettings> const settings;
        Endpoint endpoint;
        // Three bytes per pixel in RGB24: 64 * 48 * 3 = 9216 bytes, all set to the same grey.
        dvrImage::Buffer buffer(64 * 48 * 3, dvrImage::Buffer::s_recycler);
        std::fill_n(buffer.getBuffer(), buffer.getSize(), static_cast<unsigned char>(128));
        dvrImage const picture(buffer, 64, 48, dvr::RGB24, std::nullopt);
        struct Case {
            char const* name;
            dvrImage image;
            unsigned width;
            unsigned height;
            unsigned expectedWidth;
            unsigned expectedHeight;
        };
        // Zero for both sides means the picture's own size. A width of 5000 is out of range and
        // becomes 32 while the height of 40 stays, so each side is limited by itself. An empty
        // picture is answered with one of 32 by 32, whatever size was asked.
        Case const cases[] = {
            {"own size", picture, 0, 0, 64, 48},
            {"too wide", picture, 5000, 40, 32, 40},
            {"empty picture", dvrImage(), 100, 100, 32, 32},
        };
        for (Case const& test : cases) {
            Connection c(endpoint);
            c.client.write("GET / HTTP/1.1\r\n\r\n");
            REQUIRE CHECK(c.transport.receiveRequest(WebNetwork::sc_maxHeadBytes));
            CHECK_CASE(test.name, c.transport.sendImage(test.image, 0, test.width, test.height));
            std::string const head = c.client.head();
            CHECK_CASE_EQUAL(test.name, std::string("image/jpeg"), headValue(head, "Content-Type"));
            std::string const jpeg = c.client.read(std::stoul(headValue(head, "Content-Length")));
            dvrCodec_jpeg decoder(dvrCodec::DECODER);
            dvrImage decoded;
            unsigned consumed = 0;
            bool keyframe = false;
            // Decoding must succeed for the empty picture too, which shows that the client gets a
            // real JPEG and not an empty body.
            CHECK_CASE(test.name,
                       decoder.decode(reinterpret_cast<unsigned char const*>(jpeg.data()),
                                      static_cast<unsigned>(jpeg.size()), decoded, std::nullopt, &consumed, &keyframe));
            CHECK_CASE_EQUAL(test.name, test.expectedWidth, decoded.getWidth());
            CHECK_CASE_EQUAL(test.name, test.expectedHeight, decoded.getHeight());
        }
    }
}
