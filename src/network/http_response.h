// http::HttpResponse: the one HTTP response type, composed by its users and written as bytes; the
// status reasons, the default error pages and the content types of file names.
#pragma once

#include "network/http_authorization.h"
#include "network/http_enums.h"
#include "network/http_websocket.h"
#include "text/ustring.h"

#include <wx/datetime.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace http {

// The values are the numeric status codes; any other code may be cast in and is written as a number
// with an empty reason.
enum HttpStatusCode {
    SwitchingProtocols = 101,
    Ok = 200,
    MovedPermanently = 301,
    Found = 302,
    NotModified = 304,
    BadRequest = 400,
    Unauthorized = 401,
    Forbidden = 403,
    NotFound = 404,
    MethodNotAllowed = 405,
    RequestTimeout = 408,
    PayloadTooLarge = 413,
    InternalServerError = 500,
    NotImplemented = 501,
    ServiceUnavailable = 503,
    HttpVersionNotSupported = 505,
};

enum ContentDisposition { UnknownContentDisposition = 0, AttachmentDisposition = 1 };

enum ContentTransferEncoding { UnknownContentTransferEncoding = 0, SevenBit = 1, EightBit = 2, Binary = 3 };

dvr::UString toString(ContentDisposition disposition);
dvr::UString toString(ContentTransferEncoding encoding);
// Exactly "attachment".
ContentDisposition toContentDisposition(dvr::UString const& text);
// "7bit", "8bit" or "binary" in any letter case.
ContentTransferEncoding toContentTransferEncoding(dvr::UString const& text);

// Whether and how long an answer may be cached (seconds).
struct HttpCacheControl {
    // "Cache-Control: no-store" when kind is 1 or maxAge -1; otherwise the max-age, and an ETag line
    // when etag is set. No line end after the last line.
    dvr::UString toString() const;

    std::int32_t kind = 1;
    std::int32_t maxAge = -1;
    dvr::UString etag;
};

// One part of a multipart/related body. The Content-ID is written as given (with its angle brackets).
struct HttpMultipartBody {
    // Content-Type (with a quoted "type" parameter when type is set), "8bit" transfer encoding,
    // Content-ID, the empty line, the content and a line end.
    dvr::UString toString() const;

    ContentType contentType = UnknownContentType;
    ContentType type = UnknownContentType;
    dvr::UString contentId;
    dvr::UString content;
};

// The challenge of a 401 answer; UnknownScheme means none.
struct WWWAuthenticate {
    HttpAuthorization::Scheme scheme = HttpAuthorization::UnknownScheme;
    dvr::UString realm;
    dvr::UString nonce;
    dvr::UString opaque;
    // Digest: the nonce answered was ours but expired; the client may retry with the new one
    // without asking for the password again.
    bool stale = false;
};

// A plain, copyable value type; no shared state, any thread. Header values are written without any
// CR or LF byte they may hold, so a caller's text (a file name, a location, a cookie) can never end
// a header line early and add lines of its own.
class HttpResponse {
public:
    // The date is now; a status other than 200 with an empty content and a known content type gets
    // the default page of its status as content.
    HttpResponse(HttpStatusCode statusCode, std::string content, ContentType contentType,
                 ContentDisposition contentDisposition);

    // Replaces content and type; contentLength is length, or the content's size when length is 0.
    void setContent(std::string newContent, ContentType type, std::int32_t length);

    // 302 Found to location with "Connection: Close", no body and no content type.
    static HttpResponse redirectResponse(dvr::UString const& location);

    // The status line and the header lines with the closing empty line. For multipart/related: the
    // whole message up to `content`, or nothing at all when there are no parts.
    dvr::UString toHeaderString() const;
    // toHeaderString() followed by content.
    std::string toString() const;

    HttpStatusCode statusCode;
    wxDateTime date;
    HttpVersion version = HTTP1_1;
    Connection connection = KeepAliveConnection;
    dvr::UString server;
    std::map<dvr::UString, dvr::UString> cookies;
    dvr::UString location;
    ContentType contentType;
    ContentDisposition contentDisposition;
    dvr::UString filename;
    HttpCacheControl cacheControl;
    dvr::UString boundary;
    ContentType startType = UnknownContentType;
    dvr::UString startInfo;
    std::vector<HttpMultipartBody> parts;
    WWWAuthenticate wwwAuthenticate;
    Encoding contentEncoding = UnknownEncoding;
    std::int32_t transferEncoding = 0;
    std::int32_t contentLength = 0;
    std::string content;
    Upgrade upgrade = UnknownUpgrade;
    SecWebSocketResponse webSocket;

private:
    void appendMultipart(std::string& text) const;
    void appendEntityLines(std::string& text) const;
};

// The content type a file name's extension (after the last ".", lower-cased) stands for; TextPlain
// for any extension not listed.
ContentType filenameToContentType(dvr::UString const& name);

} // namespace http

// The reason phrase of a status code; empty for 101 and for codes not listed.
dvr::UString statusMessage(http::HttpStatusCode code);
// The default page of an error status.
dvr::UString pageContentForStatusCode(http::HttpStatusCode code);
