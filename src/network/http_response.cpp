// Writing HTTP responses: status line, headers, default pages and multipart/related bodies.
#include "network/http_response.h"

#include "tools/brand.h"
#include "tools/timestamp.h"

#include <algorithm>

namespace http {

namespace {

// A header value without CR and LF bytes.
std::string headerValue(dvr::UString const& text)
{
    std::string bytes = text.getUTF8();
    // The bytes on both sides close up, so "a\r\nB: c" is written as "aB: c" on one line.
    std::erase_if(bytes, [](char c) { return c == '\r' || c == '\n'; });
    return bytes;
}

// Expects bare text, since the surrounding quotes are added here; a value stored with its own
// quotes would get a second pair.
std::string quoted(dvr::UString const& text)
{
    return "\"" + headerValue(text) + "\"";
}

} // namespace

dvr::UString toString(ContentDisposition disposition)
{
    return disposition == AttachmentDisposition ? dvr::US("attachment") : dvr::UString();
}

dvr::UString toString(ContentTransferEncoding encoding)
{
    switch (encoding) {
    case SevenBit:
        return dvr::US("7bit");
    case EightBit:
        return dvr::US("8bit");
    case Binary:
        return dvr::US("binary");
    default:
        return {};
    }
}

ContentDisposition toContentDisposition(dvr::UString const& text)
{
    // Compared byte for byte, so "Attachment" counts as unknown, whereas the transfer encodings
    // below accept either case.
    return text.getUTF8() == "attachment" ? AttachmentDisposition : UnknownContentDisposition;
}

ContentTransferEncoding toContentTransferEncoding(dvr::UString const& text)
{
    std::string const lower = asciiLower(text.getUTF8());
    // The names come from toString, so each spelling exists once. A new encoding needs a case
    // there, in lower case, and an entry in this list.
    for (ContentTransferEncoding const encoding : {SevenBit, EightBit, Binary})
        if (lower == toString(encoding).getUTF8())
            return encoding;
    return UnknownContentTransferEncoding;
}

dvr::UString HttpCacheControl::toString() const
{
    // Either default alone forces no-store, so caching needs both kind and maxAge changed. A
    // maxAge of 0 is still written as "max-age=0".
    if (kind == 1 || maxAge == -1)
        return dvr::US("Cache-Control: no-store");
    std::string text = "Cache-Control: max-age=" + std::to_string(maxAge);
    if (!etag.empty())
        text += "\r\nETag: " + quoted(etag);
    return dvr::UString::fromUTF8(std::move(text));
}

dvr::UString HttpMultipartBody::toString() const
{
    std::string text = "Content-Type: " + http::toString(contentType).getUTF8();
    if (type != UnknownContentType)
        text += ";type=" + quoted(http::toString(type));
    // The closing line end puts the delimiter that appendMultipart writes next at the start of a
    // line.
    text += "\r\nContent-Transfer-Encoding: " + http::toString(EightBit).getUTF8() +
            "\r\nContent-ID: " + headerValue(contentId) + "\r\n\r\n" + content.getUTF8() + "\r\n";
    return dvr::UString::fromUTF8(std::move(text));
}

// In the initializers, content means the parameter. The size is read before the move because
// contentLength is declared ahead of content in the class; swapping those declarations would
// measure a moved-from string.
HttpResponse::HttpResponse(HttpStatusCode statusCode, std::string content, ContentType contentType,
                           ContentDisposition contentDisposition)
    : statusCode(statusCode), date(wxDateTime::Now()), contentType(contentType), contentDisposition(contentDisposition),
      contentLength(static_cast<std::int32_t>(content.size())), content(std::move(content))
{
    // this-> is required, as the parameter of the same name has been moved from. A 404 with a
    // known type and no content gets "Page was not found." and a line end, so contentLength
    // becomes 21.
    if (statusCode != Ok && this->content.empty() && contentType != UnknownContentType) {
        this->content = pageContentForStatusCode(statusCode).getUTF8();
        contentLength = static_cast<std::int32_t>(this->content.size());
    }
}

void HttpResponse::setContent(std::string newContent, ContentType type, std::int32_t length)
{
    content = std::move(newContent);
    contentType = type;
    // A non-zero length is declared as given, even if content has another size. Assigning the
    // public content member directly leaves contentLength unchanged, so use this method or set
    // both.
    contentLength = length != 0 ? length : static_cast<std::int32_t>(content.size());
}

HttpResponse HttpResponse::redirectResponse(dvr::UString const& location)
{
    // The unknown content type keeps the constructor from adding a default page, and also means
    // that no Content-Length is written.
    HttpResponse response(Found, std::string(), UnknownContentType, UnknownContentDisposition);
    response.connection = CloseConnection;
    response.location = location;
    return response;
}

dvr::UString HttpResponse::toHeaderString() const
{
    // This check also guarantees that appendMultipart, which reads parts.front(), has at least one
    // part.
    if (contentType == MultipartRelated && parts.empty())
        return {};
    // A code without a reason phrase, such as 101, keeps the space after the number, as the status
    // line format requires.
    std::string text = http::toString(version).getUTF8() + " " + std::to_string(static_cast<int>(statusCode)) + " " +
                       statusMessage(statusCode).getUTF8() + "\r\n";
    text += "Date: " + ts::RFC822Date(date).getUTF8() + "\r\n";
    if (connection != UnknownConnection)
        text += "Connection: " + http::toString(connection).getUTF8() + "\r\n";
    text += "Server: " + headerValue(server.empty() ? getProductName() : server) + "\r\n";
    if (contentEncoding != UnknownEncoding)
        text += "Content-Encoding: " + http::toString(contentEncoding).getUTF8() + "\r\n";
    // The two branches each finish the head with its empty line. Headers written by
    // appendEntityLines, among them cookies, Location and Cache-Control, therefore do not appear
    // in a multipart answer.
    if (contentType == MultipartRelated)
        appendMultipart(text);
    else
        appendEntityLines(text);
    return dvr::UString::fromUTF8(std::move(text));
}

void HttpResponse::appendMultipart(std::string& text) const
{
    text += "Content-Type: multipart/related;type=" + quoted(http::toString(startType)) +
            ";boundary=" + quoted(boundary) + ";";
    // The start parameter names the first part by its Content-ID, so the root part must be first
    // in parts.
    if (!startInfo.empty())
        text += "start-info=" + quoted(startInfo) + ";start=" + quoted(parts.front().contentId) + ";";
    // The empty line ends the head; everything after it is body.
    text += "\r\n\r\n";
    // The boundary is stripped of CR and LF just as in the header above, so both spellings agree.
    // It must not occur inside a part, or a reader would split there.
    std::string const delimiter = "--" + headerValue(boundary);
    for (HttpMultipartBody const& part : parts)
        text += delimiter + "\r\n" + part.toString().getUTF8();
    // The two extra dashes mark the end: with boundary "B" parts are introduced by "--B" and the
    // body closes with "--B--".
    text += delimiter + "--\r\n";
}

void HttpResponse::appendEntityLines(std::string& text) const
{
    if (contentType != UnknownContentType) {
        text += "Content-Type: " + http::toString(contentType).getUTF8() + "\r\n";
        // A message carries one framing or the other, not both. Nothing here cuts content into
        // chunks, so with transferEncoding 1 the body must be supplied already chunked.
        if (transferEncoding == 1)
            text += "Transfer-Encoding: chunked\r\n";
        else
            text += "Content-Length: " + std::to_string(contentLength) + "\r\n";
    }
    if (contentDisposition != UnknownContentDisposition) {
        text += "Content-Disposition: " + http::toString(contentDisposition).getUTF8();
        if (!filename.empty())
            text += "; filename=" + headerValue(filename);
        text += ";\r\n";
    }
    // The cache control text has no final line end, even when it holds an ETag line, so one is
    // added here.
    text += cacheControl.toString().getUTF8() + "\r\n";
    // Both conditions are needed: a scheme set on another status writes no challenge, and neither
    // does a 401 without a scheme.
    if (statusCode == Unauthorized && wwwAuthenticate.scheme != HttpAuthorization::UnknownScheme) {
        text += "WWW-Authenticate: " + HttpAuthorization::toString(wwwAuthenticate.scheme).getUTF8() +
                " realm=" + quoted(wwwAuthenticate.realm);
        // Nonce and opaque belong to the Digest scheme; for other schemes the realm is the only
        // parameter.
        if (wwwAuthenticate.scheme == HttpAuthorization::Digest)
            text += ",nonce=" + quoted(wwwAuthenticate.nonce) + ",opaque=" + quoted(wwwAuthenticate.opaque);
        if (wwwAuthenticate.scheme == HttpAuthorization::Digest && wwwAuthenticate.stale)
            text += ",stale=true";
        text += "\r\n";
    }
    if (!location.empty())
        text += "Location: " + headerValue(location) + "\r\n";
    // One line per cookie, in the name order of the map.
    for (auto const& [name, value] : cookies)
        text += "Set-Cookie: " + headerValue(name) + "=" + headerValue(value) + "\r\n";
    if (upgrade != UnknownUpgrade)
        text += "Upgrade: " + http::toString(upgrade).getUTF8() + "\r\n";
    // Must stay last. The WebSocket lines each bring their own line end or are absent, so this CR
    // LF is the empty line that closes the head.
    text += webSocket.headerLines().getUTF8() + "\r\n";
}

std::string HttpResponse::toString() const
{
    // For a multipart answer the parts are already in the header string, so any content would
    // follow the closing delimiter.
    return toHeaderString().getUTF8() + content;
}

ContentType filenameToContentType(dvr::UString const& name)
{
    std::string const& bytes = name.getUTF8();
    std::size_t const dot = bytes.rfind('.');
    // A name without a dot is looked up whole, so "css" gives TextCss. "a.tar.gz" is looked up as
    // "gz" and falls back to TextPlain.
    std::string const extension = asciiLower(dot == std::string::npos ? bytes : bytes.substr(dot + 1));
    // Built once on first use and only read afterwards. Keys must be lower case, because the
    // extension is lower-cased before the lookup.
    static std::map<std::string, ContentType> const types = {
        {"xsl", TextXsl},   {"xml", TextXml},  {"css", TextCss},  {"html", TextHtml}, {"js", TextJavascript},
        {"ico", ImageIcon}, {"png", ImagePng}, {"gif", ImageGif}, {"avi", VideoAvi},
    };
    auto const found = types.find(extension);
    return found != types.end() ? found->second : TextPlain;
}

} // namespace http

dvr::UString statusMessage(http::HttpStatusCode code)
{
    switch (code) {
    case http::Ok:
        return dvr::US("OK");
    case http::MovedPermanently:
        return dvr::US("Moved Permanently");
    case http::Found:
        return dvr::US("Found");
    case http::NotModified:
        return dvr::US("Not Modified");
    case http::BadRequest:
        return dvr::US("Bad Request");
    case http::Unauthorized:
        return dvr::US("Unauthorized");
    case http::Forbidden:
        return dvr::US("Forbidden");
    case http::NotFound:
        return dvr::US("Not Found");
    case http::RequestTimeout:
        return dvr::US("Request Timeout");
    case http::MethodNotAllowed:
        return dvr::US("Method Not Allowed");
    case http::PayloadTooLarge:
        return dvr::US("Payload Too Large");
    case http::InternalServerError:
        return dvr::US("Internal Server Error");
    case http::NotImplemented:
        return dvr::US("Not Implemented");
    case http::ServiceUnavailable:
        return dvr::US("Service Unavailable");
    case http::HttpVersionNotSupported:
        return dvr::US("HTTP Version Not Supported");
    // Also taken by codes cast into the enum; a new enumerator needs its own case to get a reason.
    default:
        return {};
    }
}

dvr::UString pageContentForStatusCode(http::HttpStatusCode code)
{
    switch (code) {
    case http::NotFound:
        return dvr::US("Page was not found.\r\n");
    case http::NotImplemented:
        return dvr::US("[HTTP] Error: Only GET method is supported.\r\n");
    case http::Unauthorized:
        return dvr::US("[HTTP] Error: Authentication failed.\r\n");
    default:
        // Builds the page from the reason, for example "[HTTP] Error: Bad Request". A code without
        // a reason leaves nothing after the colon.
        return dvr::UString::fromUTF8("[HTTP] Error: " + statusMessage(code).getUTF8() + "\r\n");
    }
}
