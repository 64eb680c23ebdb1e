// http::HttpRequest: the one HTTP request type, read line by line from a client or composed and
// written for an outgoing request; also the query-string splitter.
#pragma once

#include "network/http_authorization.h"
#include "network/http_enums.h"
#include "network/http_websocket.h"
#include "text/ustring.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace http {

using ParameterMap = std::map<dvr::UString, dvr::UString>;
using CookieMap = std::map<dvr::UString, dvr::UString>;

// The query parameters of url and, in noArgsPath, the percent-decoded text before the first "?"
// (the whole URL when there is none). Items are separated by "&" (or the HTML form "&amp;"); the
// first occurrence of a key wins; keys stay encoded, values are percent-decoded ("+" stays). When
// the query holds no "key=value" item at all, its text becomes one key with an empty value ("?100"
// gives "100"). A decoded text that is not UTF-8 becomes empty.
ParameterMap parseParameters(dvr::UString const& url, dvr::UString& noArgsPath);

// "%" and two hex digits become that byte; anything else is copied. Empty when the result is not
// UTF-8.
dvr::UString percentDecode(std::string const& text);

// A plain, copyable value type; no shared state, any thread. An incoming request is a fresh object
// fed each received line by addHeaderLine; the caller reads the body into `content`.
class HttpRequest {
public:
    HttpRequest() = default;

    // Takes one received line without its line end. The empty line ends the head (headerEnd true).
    // A valid request line (also a later one) sets method, version, path and getParameters. Any other
    // line must be "name:value" with a name and a value of at least one byte; one space after the
    // colon is skipped. Recognised headers set their fields, others are ignored. False, nothing
    // changed, for a line that is neither a request line nor such a header.
    bool addHeaderLine(dvr::UString const& line, bool& headerEnd);

    // "METHOD target VERSION", exactly three pieces split at single spaces, with a known method and
    // version; an absolute "http://" target is reduced to its path. False, out-parameters untouched,
    // otherwise.
    static bool parseFirstHeaderLine(dvr::UString const& line, HttpMethod& method, dvr::UString& url,
                                     HttpVersion& version);

    // Splits "scheme://host:port/path": host and path become empty and port -1 first (scheme is kept
    // when the URL has none). Without "//" the whole URL is the path. A port that is not a number
    // reads as 0.
    static void parseUrl(dvr::UString const& url, dvr::UString& host, std::int32_t& port, dvr::UString& path,
                         dvr::UString& scheme);

    // Pieces separated by ";" that hold exactly one "=" give name (one leading space removed) and
    // value; a repeated name keeps the later value; attributes without "=" are dropped.
    static CookieMap parseCookieString(dvr::UString const& text);
    // "name=value" for each entry in name order, joined by "; ".
    static dvr::UString createCookieString(CookieMap cookies);
    void setCookies(dvr::UString const& text);

    // "?a=1&b" for {a: 1, b: ""}; empty for an empty map. Nothing is percent-encoded.
    static dvr::UString toGETparametersString(ParameterMap const& parameters);

    // The outgoing request: always an HTTP/1.0 request line and a Host header with the port; a GET
    // for GET, otherwise a POST with Content-Type, the caller's contentLength (not measured from
    // content), the body and a CR LF after it.
    std::string toString() const;

    bool acceptsEncoding(Encoding encoding) const;

    HttpMethod method = UnknownMethod;
    dvr::UString path;
    HttpVersion version = UnknownVersion;
    Connection connection = KeepAliveConnection;
    std::string content;
    dvr::UString host;
    std::int32_t port = 0;
    dvr::UString referer;
    CookieMap cookies;
    std::int32_t contentLength = 0;
    ContentType contentType = UnknownContentType;
    ParameterMap getParameters;
    std::vector<Encoding> acceptEncoding;
    HttpAuthorization authorization;
    Upgrade upgrade = UnknownUpgrade;
    SecWebSocketRequest webSocket;
    dvr::UString origin;
    dvr::UString accept; // the Accept header as sent; empty without one
    dvr::UString ifNoneMatch;

private:
    void applyHeader(std::string const& name, dvr::UString const& value, dvr::UString const& line);
};

} // namespace http
