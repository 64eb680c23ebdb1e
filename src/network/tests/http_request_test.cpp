// Tests of the HTTP request model: request and header lines, URL, query and cookie splitting, the
// shared enumerations and the written form of outgoing requests.
#include "network/http_request.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

using dvr::UString;
using http::HttpRequest;

namespace {

// A fresh request fed the lines; the results of the calls in order.
std::vector<bool> feed(HttpRequest& request, std::vector<char const*> const& lines, bool& headerEnd)
{
    std::vector<bool> results;
    for (char const* line : lines)
        results.push_back(request.addHeaderLine(UString::fromUTF8(line), headerEnd));
    return results;
}

} // namespace

SUITE(HttpRequest)
{
    TEST(RequestLinesSetMethodPathVersionAndParameters)
    {
        HttpRequest request;
        bool headerEnd = true;
        CHECK(request.addHeaderLine(dvr::US("GET /mychat HTTP/1.1"), headerEnd));
        CHECK(!headerEnd);
        CHECK_EQUAL(http::GET, request.method);
        CHECK_EQUAL(dvr::US("/mychat"), request.path);
        CHECK_EQUAL(http::HTTP1_1, request.version);
        CHECK(request.getParameters.empty());

        // An absolute target keeps only its path; the Host header is not filled from it.
        HttpRequest absolute;
        CHECK(absolute.addHeaderLine(dvr::US("POST http://camera.local:8080/path/file.html?a=b HTTP/1.1"), headerEnd));
        CHECK_EQUAL(dvr::US("/path/file.html"), absolute.path);
        CHECK_EQUAL(1u, absolute.getParameters.size());
        CHECK_EQUAL(dvr::US("b"), absolute.getParameters[dvr::US("a")]);
        CHECK(absolute.host.empty());

        // Percent escapes in the path are decoded.
        HttpRequest escaped;
        CHECK(escaped.addHeaderLine(dvr::US("HEAD /a%20b HTTP/1.0"), headerEnd));
        CHECK_EQUAL(dvr::US("/a b"), escaped.path);
        CHECK_EQUAL(http::HEAD, escaped.method);
    }

    TEST(MalformedRequestLinesAreRefusedWithoutChanges)
    {
        char const* const lines[] = {
            "GET  /two-spaces HTTP/1.1", "get / HTTP/1.1", "GET / HTTP/2", "GET /",
            "GET / HTTP/1.1 extra",      ":leading colon", "Host:",        "no colon at all",
        };
        for (char const* line : lines) {
            HttpRequest request;
            bool headerEnd = true;
            CHECK_CASE(line, !request.addHeaderLine(UString::fromUTF8(line), headerEnd));
            CHECK_CASE_EQUAL(line, http::UnknownMethod, request.method);
            CHECK_CASE(line, request.path.empty() && request.host.empty());
        }
    }

    TEST(HeaderLinesFillTheirFields)
    {
        HttpRequest request;
        bool headerEnd = false;
        std::vector<bool> const results = feed(
            request,
            {"GET / HTTP/1.1", "Host:camera", "Connection: Upgrade", "Upgrade: WebSocket",
             "Content-Type: application/soap+xml; charset=utf-8", "Content-Length: 299", "Referer: r",
             "Origin: http://o", "If-None-Match: \"abc\"", "Accept-Encoding: gzip, deflate, GZIP, br;q=1",
             "Accept-Encoding:deflate", "X-Unknown: ignored",
             "Sec-WebSocket-Key: dGhlIHNhbXBsZQ==", "Sec-WebSocket-Version: 13", "Cookie: a=b; c=d", "Cookie: e=f"},
            headerEnd);
        CHECK(std::all_of(results.begin(), results.end(), [](bool result) { return result; }));
        CHECK(!headerEnd);
        CHECK_EQUAL(dvr::US("camera"), request.host);
        CHECK_EQUAL(http::UpgradeConnection, request.connection);
        CHECK_EQUAL(http::WebSocketUpgrade, request.upgrade);
        CHECK_EQUAL(http::SoapXml, request.contentType);
        CHECK_EQUAL(299, request.contentLength);
        CHECK_EQUAL(dvr::US("r"), request.referer);
        CHECK_EQUAL(dvr::US("http://o"), request.origin);
        CHECK_EQUAL(dvr::US("abc"), request.ifNoneMatch);
        std::vector<http::Encoding> const codings = {http::GzipEncoding, http::DeflateEncoding, http::DeflateEncoding};
        CHECK(codings == request.acceptEncoding);
        CHECK(request.acceptsEncoding(http::GzipEncoding) && request.acceptsEncoding(http::DeflateEncoding));
        CHECK_EQUAL(dvr::US("dGhlIHNhbXBsZQ=="), request.webSocket.key);
        CHECK_EQUAL(13, static_cast<int>(request.webSocket.version));
        // A later Cookie line replaces the earlier cookies.
        CHECK_EQUAL(1u, request.cookies.size());
        CHECK_EQUAL(dvr::US("f"), request.cookies[dvr::US("e")]);

        CHECK(request.addHeaderLine(UString(), headerEnd));
        CHECK(headerEnd);
    }

    TEST(HeaderValuesSkipExactlyOneSpace)
    {
        struct Case {
            char const* line;
            char const* host;
        } const cases[] = {
            {"Host: camera", "camera"}, {"Host:camera", "camera"},        {"Host: ", " "},
            {"Host:  two", " two"},     {"Host: trailing ", "trailing "},
        };
        for (Case const& c : cases) {
            HttpRequest request;
            bool headerEnd = false;
            CHECK_CASE(c.line, request.addHeaderLine(UString::fromUTF8(c.line), headerEnd));
            CHECK_CASE_EQUAL(c.line, UString::fromUTF8(c.host), request.host);
        }

        // Unrecognised values give 0 and leave other fields; Upgrade ignores other values.
        HttpRequest request;
        bool headerEnd = false;
        feed(request,
             {"Connection: close", "Upgrade: h2c", "Content-Type: multipart/related", "Content-Length: x",
              "Content-Length: 99999999999"},
             headerEnd);
        CHECK_EQUAL(http::CloseConnection, request.connection);
        CHECK_EQUAL(http::UnknownUpgrade, request.upgrade);
        CHECK_EQUAL(http::UnknownContentType, request.contentType);
        CHECK_EQUAL(INT32_MAX, request.contentLength);
    }

    TEST(AuthorizationHeaderFillsTheCredentials)
    {
        HttpRequest request;
        bool headerEnd = false;
        CHECK(request.addHeaderLine(dvr::US("authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ=="), headerEnd));
        CHECK_EQUAL(http::HttpAuthorization::Basic, request.authorization.scheme);
        CHECK_EQUAL(dvr::US("Aladdin"), request.authorization.username);
        CHECK_EQUAL(dvr::US("open sesame"), request.authorization.password);
        HttpRequest without;
        CHECK(without.authorization.username.empty() && without.authorization.password.empty());
    }

    TEST(ParseParameters)
    {
        struct Case {
            char const* url;
            char const* path;
            std::vector<std::pair<char const*, char const*>> parameters;
        } const cases[] = {
            {"/cmd=set&amp;settingSet=global&amp;optionId=10&amp;value=true",
             "/cmd=set&amp;settingSet=global&amp;optionId=10&amp;value=true",
             {}},
            {"/cmd?100", "/cmd", {{"100", ""}}},
            {"/cmd?", "/cmd", {{"", ""}}},
            {"/settings?cmd=set&settingSet=global&optionId=10&value=true",
             "/settings",
             {{"cmd", "set"}, {"optionId", "10"}, {"settingSet", "global"}, {"value", "true"}}},
            {"/settings?cmd=set&amp;settingSet=global&amp;optionId=10&amp;value=true",
             "/settings",
             {{"cmd", "set"}, {"optionId", "10"}, {"settingSet", "global"}, {"value", "true"}}},
            // First occurrence wins; items without "=" are skipped; values decoded, keys not; "+" stays.
            {"/p%20q?a=1&a=2&flag&k%41=v%41+w&e=", "/p q", {{"a", "1"}, {"e", ""}, {"k%41", "vA+w"}}},
            // Bad escapes stay as they are; a value that decodes to invalid UTF-8 becomes empty.
            {"/x?a=%zz%4&b=%ff", "/x", {{"a", "%zz%4"}, {"b", ""}}},
            {"/a%ff?x=1", "", {{"x", "1"}}},
        };
        for (Case const& c : cases) {
            UString path = dvr::US("unchanged");
            http::ParameterMap const parameters = http::parseParameters(UString::fromUTF8(c.url), path);
            CHECK_CASE_EQUAL(c.url, UString::fromUTF8(c.path), path);
            http::ParameterMap expected;
            for (auto const& [key, value] : c.parameters)
                expected.emplace(UString::fromUTF8(key), UString::fromUTF8(value));
            CHECK_CASE(c.url, expected == parameters);
        }
    }

    TEST(ParseUrl)
    {
        struct Case {
            char const* url;
            char const* host;
            int port;
            char const* path;
            char const* scheme;
        } const cases[] = {
            {"http://server.local:10000/acl/", "server.local", 10000, "/acl/", "http"},
            {"http://server.local:10000", "server.local", 10000, "", "http"},
            {"https://server.local", "server.local", -1, "", "https"},
            {"rtsp://h/p?q", "h", -1, "/p?q", "rtsp"},
            {"http://h:abc/p", "h", 0, "/p", "http"},
            {"//h:1/p", "h", 1, "/p", "kept"},
            {"/only/a/path", "", -1, "/only/a/path", "kept"},
            {"http://", "", -1, "", "http"},
        };
        for (Case const& c : cases) {
            UString host = dvr::US("x");
            UString path = dvr::US("x");
            UString scheme = dvr::US("kept");
            std::int32_t port = 5;
            HttpRequest::parseUrl(UString::fromUTF8(c.url), host, port, path, scheme);
            CHECK_CASE_EQUAL(c.url, UString::fromUTF8(c.host), host);
            CHECK_CASE_EQUAL(c.url, c.port, port);
            CHECK_CASE_EQUAL(c.url, UString::fromUTF8(c.path), path);
            CHECK_CASE_EQUAL(c.url, UString::fromUTF8(c.scheme), scheme);
        }
    }

    TEST(CookiesAreReadAndWritten)
    {
        http::CookieMap const cookies = HttpRequest::parseCookieString(
            dvr::US("id=a3fWa; Expires=Wed, 21 Oct 2015 07:28:00 GMT; Path=/; Domain=example.org; HttpOnly; "
                    "x=a=b;;id2=c; id2=d"));
        http::CookieMap const expected = {{dvr::US("id"), dvr::US("a3fWa")},
                                          {dvr::US("Expires"), dvr::US("Wed, 21 Oct 2015 07:28:00 GMT")},
                                          {dvr::US("Path"), dvr::US("/")},
                                          {dvr::US("Domain"), dvr::US("example.org")},
                                          {dvr::US("id2"), dvr::US("d")}};
        CHECK(expected == cookies);
        CHECK_EQUAL(dvr::US("a=1; b=2"),
                    HttpRequest::createCookieString({{dvr::US("b"), dvr::US("2")}, {dvr::US("a"), dvr::US("1")}}));
        CHECK(HttpRequest::createCookieString({}).empty());

        HttpRequest request;
        request.setCookies(dvr::US("a=b"));
        CHECK_EQUAL(1u, request.cookies.size());
        CHECK_EQUAL(dvr::US("b"), request.cookies[dvr::US("a")]);
    }

    TEST(ADefaultRequestHoldsNoMethodNoVersionAndKeepsTheConnection)
    {
        HttpRequest const request;
        CHECK_EQUAL(0, static_cast<int>(request.method));
        CHECK_EQUAL(0, static_cast<int>(request.version));
        CHECK_EQUAL(static_cast<int>(http::KeepAliveConnection), static_cast<int>(request.connection));
        CHECK(request.content.empty() && request.host.empty() && request.referer.empty() && request.origin.empty());
        CHECK(request.path.empty() && request.ifNoneMatch.empty());
        CHECK_EQUAL(0, request.port);
        CHECK_EQUAL(0, request.contentLength);
        CHECK_EQUAL(static_cast<int>(http::UnknownContentType), static_cast<int>(request.contentType));
        CHECK(request.cookies.empty() && request.getParameters.empty() && request.acceptEncoding.empty());
        CHECK_EQUAL(0, static_cast<int>(request.upgrade));
        CHECK(request.webSocket.key.empty());
        CHECK_EQUAL(0, static_cast<int>(request.webSocket.protocol));
        CHECK_EQUAL(0, static_cast<int>(request.webSocket.version));
        CHECK(request.webSocket.extensions.empty());
        CHECK_EQUAL(0, static_cast<int>(request.authorization.scheme));
        CHECK(request.authorization.username.empty() && request.authorization.password.empty());
        CHECK(request.authorization.realm.empty() && request.authorization.nonce.empty());
        CHECK(request.authorization.opaque.empty() && request.authorization.response.empty());
        CHECK(request.authorization.uri.empty() && request.authorization.nc.empty());
        CHECK(request.authorization.cnonce.empty());
        CHECK_EQUAL(0, static_cast<int>(request.authorization.qop));
        CHECK_EQUAL(static_cast<int>(http::HttpAuthorization::MD5), static_cast<int>(request.authorization.algorithm));
    }

    TEST(CookieTextsReplaceTheWholeMap)
    {
        struct Case {
            char const* text;
            http::CookieMap expected;
        };
        Case const cases[] = {
            {"x=1;y=2", {{"x", "1"}, {"y", "2"}}},
            {"x=1;  y=2", {{"x", "1"}, {" y", "2"}}},
            {"x=1 ;y=2", {{"x", "1 "}, {"y", "2"}}},
            {"k=YWJj==", {}},
            {"k=YWJj==;z=1", {{"z", "1"}}},
            {"x=", {{"x", ""}}},
            {"=v", {{"", "v"}}},
            {"x=1;x=2", {{"x", "2"}}},
            {"HttpOnly", {}},
            {"", {}},
            {" =a; b = c ", {{"", "a"}, {"b ", " c "}}},
        };
        for (Case const& c : cases) {
            HttpRequest request;
            request.cookies[dvr::US("old")] = dvr::US("1");
            request.setCookies(UString::fromUTF8(c.text));
            CHECK_CASE(c.text, c.expected == request.cookies);
        }
        // The header line goes through the same reading.
        HttpRequest request;
        bool headerEnd = false;
        CHECK(request.addHeaderLine(dvr::US("Cookie: a=b"), headerEnd));
        CHECK(request.cookies == (http::CookieMap{{"a", "b"}}));
    }

    TEST(GetParametersString)
    {
        CHECK(HttpRequest::toGETparametersString({}).empty());
        CHECK_EQUAL(dvr::US("?a=1&b"),
                    HttpRequest::toGETparametersString({{dvr::US("a"), dvr::US("1")}, {dvr::US("b"), UString()}}));
    }

    TEST(OutgoingRequestsAreWrittenExactly)
    {
        HttpRequest get;
        get.method = http::GET;
        get.path = dvr::US("/image.jpg?x=1");
        get.host = dvr::US("camera");
        get.port = 80;
        get.cookies[dvr::US("session")] = dvr::US("42");
        get.connection = http::CloseConnection;
        CHECK_EQUAL("GET /image.jpg?x=1 HTTP/1.0\r\nHost: camera:80\r\nCookie: session=42\r\n"
                    "Connection: close\r\n\r\n",
                    get.toString());

        // Any other method is a POST with the caller's length, the body and a CR LF after it.
        HttpRequest post;
        post.method = http::HEAD;
        post.path = dvr::US("/set");
        post.host = dvr::US("h");
        post.port = 8080;
        post.contentType = http::FormUrlEncoded;
        post.content = "a=1";
        post.contentLength = 3;
        CHECK_EQUAL("POST /set HTTP/1.0\r\nHost: h:8080\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                    "Content-Length: 3\r\n\r\na=1\r\n",
                    post.toString());
    }

    TEST(EnumerationTexts)
    {
        CHECK_EQUAL(http::GET, http::toHttpMethod(dvr::US("GET")));
        CHECK_EQUAL(http::UnknownMethod, http::toHttpMethod(dvr::US("PUT")));
        CHECK_EQUAL(http::HTTP1_0, http::toHttpVersion(dvr::US("HTTP/1.0")));
        CHECK_EQUAL(http::KeepAliveConnection, http::toConnection(dvr::US("Keep-Alive")));
        CHECK_EQUAL(http::UpgradeConnection, http::toConnection(dvr::US("keep-alive, Upgrade")));
        CHECK_EQUAL(http::UnknownConnection, http::toConnection(dvr::US("closed")));
        CHECK_EQUAL(dvr::US("unknown"), http::toString(static_cast<http::Encoding>(7)));
        CHECK_EQUAL(http::UnknownEncoding, http::toEncoding(dvr::US("gzip;q=1")));

        // Every content type's text reads back as itself, except the two charset forms (read as
        // their plain types) and multipart/related (never read).
        for (int value = 0; value <= http::MultipartRelated; ++value) {
            auto const type = static_cast<http::ContentType>(value);
            http::ContentType expected = type;
            if (type == http::TextPlainUtf8)
                expected = http::TextPlain;
            else if (type == http::TextHtmlUtf8)
                expected = http::TextHtml;
            else if (type == http::MultipartRelated)
                expected = http::UnknownContentType;
            CHECK_CASE_EQUAL(value, expected, http::toContentType(http::toString(type)));
        }
        CHECK_EQUAL(dvr::US("image/jpeg"), http::toString(http::ImageJpeg));
        CHECK_EQUAL(dvr::US("image/gif"), http::toString(http::ImageGif));
        CHECK(http::toString(static_cast<http::ContentType>(23)).empty());
    }
}
