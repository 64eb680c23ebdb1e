// Header texts of the shared HTTP enumerations.
#include "network/http_enums.h"

#include <array>
#include <string_view>

namespace http {

namespace {

// Texts of the content types by value; the order is that of the enumeration.
constexpr std::array<std::string_view, 23> contentTypeTexts = {
    "",
    "text/plain",
    "text/html",
    "text/xsl",
    "text/xml",
    "text/javascript",
    "text/css",
    "text/plain; charset=utf-8",
    "text/html; charset=utf-8",
    "image/x-icon",
    "image/png",
    "image/jpeg",
    "image/gif",
    "image/svg+xml",
    "application/pdf",
    "application/octet-stream",
    "application/x-www-form-urlencoded",
    "video/webm",
    "video/ogg",
    "video/x-msvideo",
    "application/soap+xml",
    "application/xop+xml",
    "multipart/related",
};

// Makes an owning string first, since the view into the table is not a std::string.
dvr::UString text(std::string_view view)
{
    return dvr::UString::fromUTF8(std::string(view));
}

} // namespace

// Works on its own copy of the text. The explicit A to Z range keeps the result independent of the
// locale and leaves the bytes of multi-byte UTF-8 characters alone.
std::string asciiLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// HttpAuthorization::calculateResponse hashes this text into HA2, so a changed spelling here would
// also change the Digest responses.
dvr::UString toString(HttpMethod method)
{
    switch (method) {
    case GET:
        return text("GET");
    case POST:
        return text("POST");
    case HEAD:
        return text("HEAD");
    default:
        return {};
    }
}

dvr::UString toString(HttpVersion version)
{
    switch (version) {
    case HTTP1_0:
        return text("HTTP/1.0");
    case HTTP1_1:
        return text("HTTP/1.1");
    default:
        return {};
    }
}

// The capitals do not hinder reading back: toConnection lower-cases its input before comparing.
dvr::UString toString(Connection connection)
{
    switch (connection) {
    case KeepAliveConnection:
        return text("Keep-Alive");
    case CloseConnection:
        return text("Close");
    case UpgradeConnection:
        return text("Upgrade");
    default:
        return {};
    }
}

dvr::UString toString(Encoding encoding)
{
    switch (encoding) {
    case UnknownEncoding:
        return {};
    case GzipEncoding:
        return text("gzip");
    case DeflateEncoding:
        return text("deflate");
    default:
        return text("unknown");
    }
}

dvr::UString toString(Upgrade upgrade)
{
    return upgrade == WebSocketUpgrade ? text("websocket") : dvr::UString();
}

// The value is the index into contentTypeTexts, so a new type needs its text at the same position:
// ImagePng is 10 and entry 10 is "image/png". A negative value turns into a huge index and fails
// the bound check like one that is too large.
dvr::UString toString(ContentType type)
{
    auto const index = static_cast<std::size_t>(type);
    return index < contentTypeTexts.size() ? text(contentTypeTexts[index]) : dvr::UString();
}

HttpMethod toHttpMethod(dvr::UString const& text)
{
    std::string const& bytes = text.getUTF8();
    if (bytes == "GET")
        return GET;
    if (bytes == "POST")
        return POST;
    if (bytes == "HEAD")
        return HEAD;
    return UnknownMethod;
}

HttpVersion toHttpVersion(dvr::UString const& text)
{
    std::string const& bytes = text.getUTF8();
    if (bytes == "HTTP/1.1")
        return HTTP1_1;
    if (bytes == "HTTP/1.0")
        return HTTP1_0;
    return UnknownVersion;
}

// The two whole-text comparisons come first, then the search: "Keep-Alive, Upgrade" equals neither
// word but contains "upgrade". A list without it, such as "keep-alive, close", gives
// UnknownConnection.
Connection toConnection(dvr::UString const& text)
{
    std::string const lower = asciiLower(text.getUTF8());
    if (lower == "keep-alive")
        return KeepAliveConnection;
    if (lower == "close")
        return CloseConnection;
    if (lower.find("upgrade") != std::string::npos)
        return UpgradeConnection;
    return UnknownConnection;
}

// Compares the whole text, so a list such as "gzip, deflate" gives UnknownEncoding.
Encoding toEncoding(dvr::UString const& text)
{
    std::string const& bytes = text.getUTF8();
    if (bytes == "gzip")
        return GzipEncoding;
    if (bytes == "deflate")
        return DeflateEncoding;
    return UnknownEncoding;
}

// The first match wins, so "text/html; charset=utf-8" stops at TextHtml (2) and does not reach
// TextHtmlUtf8 (8). The comparison is case-sensitive: "Text/HTML" is not recognised.
ContentType toContentType(dvr::UString const& text)
{
    std::string_view const bytes = text.getUTF8();
    // The range ends at XopXml, so a type added after it is written by toString but not read here
    // until the bound moves.
    for (int value = TextPlain; value <= XopXml; ++value)
        if (bytes.starts_with(contentTypeTexts[static_cast<std::size_t>(value)]))
            return static_cast<ContentType>(value);
    return UnknownContentType;
}

} // namespace http
