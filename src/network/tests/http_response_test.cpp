// Tests of the HTTP response model: the exact texts of ordinary, error, redirect, challenge,
// WebSocket and multipart/related answers, cache control and file name types.
#include "network/http_response.h"

#include "testing/case_check.h"
#include "tools/brand.h"
#include "tools/timestamp.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>

using dvr::UString;
using http::HttpResponse;

namespace {

// A fixed date so the Date line is known.
wxDateTime const someDate(28, wxDateTime::Aug, 2014, 12, 2, 22);

// The first lines every answer has: status, Date, Connection (when given) and Server.
std::string head(std::string const& status, std::string const& connection)
{
    // An answer matches this text only if its date was set to someDate first, since the Date line
    // is built from that constant.
    std::string text = status + "\r\nDate: " + ts::RFC822Date(someDate).getUTF8() + "\r\n";
    // An empty connection leaves the whole line out; OtherHeaderLines uses that to match an answer
    // whose connection is UnknownConnection.
    if (!connection.empty())
        text += "Connection: " + connection + "\r\n";
    // The text stops after the Server line without the blank line that ends the headers, so a test
    // appends its remaining lines and that blank line itself.
    return text + "Server: vorelt-test\r\n";
}

// Builds an answer that agrees with head(): the date and server name set here are the ones head()
// prints. The other fields keep what the constructor gave them, so the tests also pin those
// defaults.
HttpResponse response(http::HttpStatusCode code, std::string content, http::ContentType type,
                      http::ContentDisposition disposition = http::UnknownContentDisposition)
{
    HttpResponse answer(code, std::move(content), type, disposition);
    answer.date = someDate;
    answer.server = dvr::US("vorelt-test");
    return answer;
}

} // namespace

// Most tests compare the complete text of toString(), so they fix the order of the header lines as
// well as their values. Moving or adding a line in the response breaks several expectations at
// once.
SUITE(HttpResponse)
{
    TEST(AttachmentAnswer)
    {
        HttpResponse answer = response(http::Ok, "abcdef", http::TextPlain, http::AttachmentDisposition);
        // The name is set after construction, so the Content-Disposition line has to be composed
        // when the text is requested.
        answer.filename = dvr::US("export.txt");
        // Nothing here sets a length, a connection or cache control: the 6 is the size of
        // "abcdef", and Keep-Alive and no-store are defaults.
        CHECK_EQUAL(head("HTTP/1.1 200 OK", "Keep-Alive") + "Content-Type: text/plain\r\nContent-Length: 6\r\n"
                                                            "Content-Disposition: attachment; filename=export.txt;\r\n"
                                                            "Cache-Control: no-store\r\n\r\nabcdef",
                    answer.toString());

        // The product name stands in for an empty server name.
        HttpResponse unnamed(http::Ok, "", http::UnknownContentType, http::UnknownContentDisposition);
        // The line breaks on both sides make the search match a complete header line, not just a
        // part of one.
        CHECK(unnamed.toHeaderString().getUTF8().find("\r\nServer: " + getProductName().getUTF8() + "\r\n") !=
              std::string::npos);
    }

    TEST(ErrorPages)
    {
        // Each answer starts with empty content and a known content type, which makes the response
        // supply the error page itself. Status 418 has no message text, so its status line ends in
        // a space and its page has nothing after "Error: ".
        struct Case {
            http::HttpStatusCode code;
            http::ContentType type;
            char const* status;
            // The closing line break is part of the page and counts in its length: "Page was not
            // found." has 19 characters, so Content-Length is 21.
            char const* body;
        } const cases[] = {
            {http::NotFound, http::TextHtml, "HTTP/1.1 404 Not Found", "Page was not found.\r\n"},
            {http::ServiceUnavailable, http::TextPlain, "HTTP/1.1 503 Service Unavailable",
             "[HTTP] Error: Service Unavailable\r\n"},
            {http::Unauthorized, http::TextHtml, "HTTP/1.1 401 Unauthorized",
             "[HTTP] Error: Authentication failed.\r\n"},
            {http::NotImplemented, http::TextHtml, "HTTP/1.1 501 Not Implemented",
             "[HTTP] Error: Only GET method is supported.\r\n"},
            {static_cast<http::HttpStatusCode>(418), http::TextHtml, "HTTP/1.1 418 ", "[HTTP] Error: \r\n"},
        };
        for (Case const& c : cases) {
            HttpResponse const answer = response(c.code, "", c.type);
            std::string const body = c.body;
            // The page is already in content before toString() is called, so it is filled in
            // during construction. The status text serves as the label that tells which case
            // failed.
            CHECK_CASE_EQUAL(c.status, body, answer.content);
            CHECK_CASE_EQUAL(c.status, static_cast<std::int32_t>(body.size()), answer.contentLength);
            // The type name comes from http::toString itself, so this comparison fixes where the
            // name stands but not how it is spelled.
            CHECK_CASE_EQUAL(c.status,
                             head(c.status, "Keep-Alive") + "Content-Type: " + http::toString(c.type).getUTF8() +
                                 "\r\nContent-Length: " + std::to_string(body.size()) +
                                 "\r\nCache-Control: no-store\r\n\r\n" + body,
                             answer.toString());
        }
        // Without a content type there is no page and no entity lines.
        HttpResponse const bare = response(http::NotFound, "", http::UnknownContentType);
        CHECK_EQUAL(head("HTTP/1.1 404 Not Found", "Keep-Alive") + "Cache-Control: no-store\r\n\r\n", bare.toString());
    }

    TEST(Redirect)
    {
        // The factory does not go through response(), so the date and server have to be set by
        // hand for head() to match.
        HttpResponse answer = HttpResponse::redirectResponse(dvr::US("/login.html"));
        answer.date = someDate;
        answer.server = dvr::US("vorelt-test");
        // A redirect differs from the default answer in two ways: the connection is Close, and
        // Location follows the cache line. With no content type there are no entity lines, and no
        // error page is added.
        CHECK_EQUAL(head("HTTP/1.1 302 Found", "Close") + "Cache-Control: no-store\r\nLocation: /login.html\r\n\r\n",
                    answer.toString());
    }

    TEST(ChallengeOnlyOn401)
    {
        // The content "x" is still sent after the blank line although the unknown type suppresses
        // the Content-Type and Content-Length lines.
        HttpResponse answer = response(http::Unauthorized, "x", http::UnknownContentType);
        // The values are, in order, scheme, realm, nonce and opaque, as the expected Digest line
        // shows.
        answer.wwwAuthenticate = {http::HttpAuthorization::Digest, dvr::US("cams"), dvr::US("n1"), dvr::US("o1")};
        CHECK_EQUAL(head("HTTP/1.1 401 Unauthorized", "Keep-Alive") +
                        "Cache-Control: no-store\r\n"
                        "WWW-Authenticate: Digest realm=\"cams\",nonce=\"n1\",opaque=\"o1\"\r\n\r\nx",
                    answer.toString());
        // Nonce and opaque stay filled in. Because the searched text has its line break right
        // after the realm, it matches only if Basic leaves both out.
        answer.wwwAuthenticate.scheme = http::HttpAuthorization::Basic;
        CHECK(answer.toString().find("WWW-Authenticate: Basic realm=\"cams\"\r\n") != std::string::npos);
        // Only the status changes and the challenge data stays, so the missing line shows that the
        // status code decides whether it is written.
        answer.statusCode = http::Forbidden;
        CHECK(answer.toString().find("WWW-Authenticate") == std::string::npos);
    }

    TEST(WebSocketAnswer)
    {
        // This status has no message text, so the status line is "HTTP/1.1 101 " with the space
        // kept at its end.
        HttpResponse answer = response(http::SwitchingProtocols, "", http::UnknownContentType);
        // The Connection and Upgrade lines come from two separate fields, and a handshake answer
        // needs both to be set.
        answer.connection = http::UpgradeConnection;
        answer.upgrade = http::WebSocketUpgrade;
        answer.webSocket.accept = dvr::US("s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
        answer.webSocket.protocol = WebSocketHandshakeValues::ChatProtocol;
        CHECK_EQUAL(head("HTTP/1.1 101 ", "Upgrade") +
                        "Cache-Control: no-store\r\nUpgrade: websocket\r\n"
                        "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\nSec-WebSocket-Protocol: chat\r\n\r\n",
                    answer.toString());
    }

    TEST(OtherHeaderLines)
    {
        // The body has three bytes, yet no Content-Length is expected, because the chunked line
        // below takes its place.
        HttpResponse answer = response(http::Ok, "abc", http::TextCss);
        answer.connection = http::UnknownConnection;
        answer.contentEncoding = http::GzipEncoding;
        answer.transferEncoding = 1;
        // The default kind gives no-store whatever the age is, so it must be cleared before maxAge
        // and etag can appear.
        answer.cacheControl.kind = 0;
        answer.cacheControl.maxAge = 3600;
        answer.cacheControl.etag = dvr::US("v1");
        // The cookies go in as b, then a, and are expected as a, then b: the output follows the
        // names, not the order of insertion.
        answer.cookies[dvr::US("b")] = dvr::US("2");
        answer.cookies[dvr::US("a")] = dvr::US("1");
        CHECK_EQUAL(head("HTTP/1.1 200 OK", "") +
                        "Content-Encoding: gzip\r\nContent-Type: text/css\r\nTransfer-Encoding: chunked\r\n"
                        "Cache-Control: max-age=3600\r\nETag: \"v1\"\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2\r\n\r\nabc",
                    answer.toString());
    }

    TEST(HeaderValuesCannotAddLines)
    {
        HttpResponse answer = response(http::Ok, "", http::TextPlain, http::AttachmentDisposition);
        // Line break characters are dropped from the value and the rest is kept, so the name
        // becomes "aSet-Cookie: x=1" on a single line.
        answer.filename = dvr::US("a\r\nSet-Cookie: x=1");
        // A lone line feed is dropped too, giving "/X: y". The answer has status 200, so the
        // Location line is not tied to redirects.
        answer.location = dvr::US("/\nX: y");
        std::string const text = answer.toString();
        CHECK(text.find("filename=aSet-Cookie: x=1;\r\n") != std::string::npos);
        CHECK(text.find("Location: /X: y\r\n") != std::string::npos);
        // The words themselves remain inside the values, so the search includes the preceding line
        // feed and matches only where they would begin a line of their own.
        CHECK(text.find("\nSet-Cookie") == std::string::npos && text.find("\nX:") == std::string::npos);
    }

    TEST(MultipartRelated)
    {
        HttpResponse answer = response(http::Ok, "", http::MultipartRelated);
        // Before the boundary, start type and parts are set, a multipart answer gives an empty
        // string, without even a status line.
        CHECK(answer.toString().empty());
        answer.boundary = dvr::US("sample_boundary");
        answer.startType = http::XopXml;
        answer.startInfo = dvr::US("application/soap+xml");
        // A part lists its content type, its type parameter, its Content-ID and its body. The
        // first part's Content-ID also becomes the start parameter of the main header.
        answer.parts.push_back({http::XopXml, http::SoapXml, dvr::US("<viesti1>"), dvr::US("111")});
        // An unknown second type leaves the type parameter out of this part's Content-Type line.
        answer.parts.push_back({http::TextPlain, http::UnknownContentType, dvr::US("<viesti2>"), dvr::US("222")});
        // Multipart text has neither Content-Length nor Cache-Control. Each part opens with "--"
        // and the boundary, and the final delimiter has "--" on both sides.
        CHECK_EQUAL(head("HTTP/1.1 200 OK", "Keep-Alive") +
                        "Content-Type: multipart/related;type=\"application/xop+xml\";boundary=\"sample_boundary\";"
                        "start-info=\"application/soap+xml\";start=\"<viesti1>\";\r\n"
                        "\r\n"
                        "--sample_boundary\r\n"
                        "Content-Type: application/xop+xml;type=\"application/soap+xml\"\r\n"
                        "Content-Transfer-Encoding: 8bit\r\n"
                        "Content-ID: <viesti1>\r\n"
                        "\r\n"
                        "111\r\n"
                        "--sample_boundary\r\n"
                        "Content-Type: text/plain\r\n"
                        "Content-Transfer-Encoding: 8bit\r\n"
                        "Content-ID: <viesti2>\r\n"
                        "\r\n"
                        "222\r\n"
                        "--sample_boundary--\r\n",
                    answer.toString());
    }

    TEST(SetContentAndCacheControl)
    {
        HttpResponse answer = response(http::Ok, "", http::TextPlain);
        // A length of 0 means that the content is measured, which gives 5 here.
        answer.setContent("12345", http::TextXml, 0);
        CHECK_EQUAL(5, answer.contentLength);
        CHECK_EQUAL(http::TextXml, answer.contentType);
        // A length other than 0 is taken as given, so 9 is kept although the content has five
        // bytes.
        answer.setContent("12345", http::TextXml, 9);
        CHECK_EQUAL(9, answer.contentLength);

        // The steps below build on each other, so their order matters: each result depends on all
        // the fields set so far.
        http::HttpCacheControl control;
        CHECK_EQUAL(dvr::US("Cache-Control: no-store"), control.toString());
        // Clearing kind is not enough; without an age the result stays no-store.
        control.kind = 0;
        CHECK_EQUAL(dvr::US("Cache-Control: no-store"), control.toString());
        control.maxAge = 3600;
        CHECK_EQUAL(dvr::US("Cache-Control: max-age=3600"), control.toString());
        control.etag = dvr::US("t");
        // The ETag is joined as a second line, but the text has no final line break, so whoever
        // writes it into a header must add one.
        CHECK_EQUAL(dvr::US("Cache-Control: max-age=3600\r\nETag: \"t\""), control.toString());
        // With kind back at 1, no-store wins over the age and tag that are still set.
        control.kind = 1;
        CHECK_EQUAL(dvr::US("Cache-Control: no-store"), control.toString());
    }

    TEST(FileNameTypesAndEnumerations)
    {
        // The ending after the last dot decides, in either letter case: "a.b.xsl" is judged by
        // "xsl" and "logo.PNG" by "png". A name without a dot is itself taken as the ending, so
        // "xml" gives TextXml, while unlisted endings and the empty name fall back to TextPlain.
        struct Case {
            char const* name;
            http::ContentType type;
        } const cases[] = {
            {"logo.PNG", http::ImagePng},     {"a.b.xsl", http::TextXsl},    {"index.html", http::TextHtml},
            {"app.js", http::TextJavascript}, {"clip.avi", http::VideoAvi},  {"photo.jpg", http::TextPlain},
            {"page.htm", http::TextPlain},    {"icon.svg", http::TextPlain}, {"xml", http::TextXml},
            {"README", http::TextPlain},      {"", http::TextPlain},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.name, c.type, http::filenameToContentType(UString::fromUTF8(c.name)));

        CHECK_EQUAL(http::AttachmentDisposition, http::toContentDisposition(dvr::US("attachment")));
        // Dispositions are matched with their letter case, unlike the transfer encoding below,
        // which accepts "BINARY".
        CHECK_EQUAL(http::UnknownContentDisposition, http::toContentDisposition(dvr::US("Attachment")));
        CHECK_EQUAL(http::Binary, http::toContentTransferEncoding(dvr::US("BINARY")));
        CHECK_EQUAL(http::SevenBit, http::toContentTransferEncoding(dvr::US("7bit")));
        CHECK_EQUAL(http::UnknownContentTransferEncoding, http::toContentTransferEncoding(dvr::US("base64")));
        // This empty message is why the status line in WebSocketAnswer ends right after the code
        // and a space.
        CHECK(statusMessage(http::SwitchingProtocols).empty());
        CHECK_EQUAL(dvr::US("HTTP Version Not Supported"), statusMessage(http::HttpVersionNotSupported));
    }
}
