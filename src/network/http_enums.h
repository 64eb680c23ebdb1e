// The enumerations that HTTP requests and responses share, with their header texts and parsers.
#pragma once

#include "text/ustring.h"

namespace http {

// Every enumeration has 0 for "none or not recognised". toString gives the exact header text of a
// value (empty for a value not listed); the to... parsers compare as each one says and give 0 for
// anything else.

enum HttpMethod { UnknownMethod = 0, GET = 1, POST = 2, HEAD = 3 };

enum HttpVersion { UnknownVersion = 0, HTTP1_0 = 1, HTTP1_1 = 2 };

enum Connection { UnknownConnection = 0, KeepAliveConnection = 1, CloseConnection = 2, UpgradeConnection = 3 };

// Content codings. toString writes "unknown" for a value outside the enumeration.
enum Encoding { UnknownEncoding = 0, GzipEncoding = 1, DeflateEncoding = 2 };

enum Upgrade { UnknownUpgrade = 0, WebSocketUpgrade = 1 };

enum ContentType {
    UnknownContentType = 0,
    TextPlain = 1,
    TextHtml = 2,
    TextXsl = 3,
    TextXml = 4,
    TextJavascript = 5,
    TextCss = 6,
    TextPlainUtf8 = 7,
    TextHtmlUtf8 = 8,
    ImageIcon = 9,
    ImagePng = 10,
    ImageJpeg = 11,
    ImageGif = 12,
    ImageSvg = 13,
    ApplicationPdf = 14,
    OctetStream = 15,
    FormUrlEncoded = 16,
    VideoWebm = 17,
    VideoOgg = 18,
    VideoAvi = 19,
    SoapXml = 20,
    XopXml = 21,
    MultipartRelated = 22,
};

dvr::UString toString(HttpMethod method);
dvr::UString toString(HttpVersion version);
dvr::UString toString(Connection connection);
dvr::UString toString(Encoding encoding);
dvr::UString toString(Upgrade upgrade);
dvr::UString toString(ContentType type);

// Exact, case-sensitive: "GET", "POST", "HEAD".
HttpMethod toHttpMethod(dvr::UString const& text);
// Exact: "HTTP/1.1", "HTTP/1.0".
HttpVersion toHttpVersion(dvr::UString const& text);
// Case-insensitive "keep-alive" or "close"; any other text containing "upgrade" (a list such as
// "keep-alive, Upgrade") gives UpgradeConnection.
Connection toConnection(dvr::UString const& text);
// Exact, case-sensitive: "gzip", "deflate". A quality parameter makes a coding unrecognised.
Encoding toEncoding(dvr::UString const& text);
// The first of the types 1 to 21, in order, whose text is a byte prefix of the given text, so
// parameters after the type are ignored and "text/plain; charset=utf-8" reads as TextPlain.
// MultipartRelated is written, never read: it gives UnknownContentType.
ContentType toContentType(dvr::UString const& text);

// ASCII lower case of the bytes; other bytes unchanged (header names and tokens are ASCII).
std::string asciiLower(std::string text);

} // namespace http
