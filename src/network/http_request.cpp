// Reading HTTP request heads, splitting URLs, queries and cookies, and writing outgoing requests.
#include "network/http_request.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace http {

namespace {

// Turns received request lines into the fields of an HttpRequest and writes a request back out as
// text. Each line enters through addHeaderLine, which tries it as a request line first and then as
// "name:value", handing the latter to applyHeader to fill the matching field. The target of a
// request line is reduced to its path by parseFirstHeaderLine, using parseUrl for absolute ones,
// and then split by parseParameters. The cookie and parameter helpers work in both directions
// between text and sorted maps.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A signed decimal number as strtol reads it (leading white space, a sign, digits up to the first
// other byte), 0 when there is none, held to the 32-bit range.
std::int32_t readInt32(std::string const& text)
{
    // A number too large even for long long comes back as that type's limit, so the two
    // comparisons still hold: "3000000000" and a thirty-digit number both give 2147483647.
    long long const value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

// substr throws when offset lies beyond the end, while an offset equal to the size gives an empty
// text. Callers must keep offset within the size.
dvr::UString piece(std::string const& bytes, std::size_t offset, std::size_t count = std::string::npos)
{
    return dvr::UString::fromUTF8(bytes.substr(offset, count));
}

std::string removeAll(std::string text, std::string const& what)
{
    // After a cut the search resumes at the same index, because the following text has moved up to
    // it: "amp;amp;b" loses both occurrences and leaves "b".
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
    return text;
}

} // namespace

dvr::UString percentDecode(std::string const& text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs both digits inside the text, so "100%", "%4" and "%zz" are copied as
        // they stand. Output is not scanned again: "%2541" gives "%41", not "A".
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            decoded += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    // Converted only after all bytes are collected, since one character may be spread over several
    // escapes, as in "%C3%A9".
    return dvr::UString::fromUTF8(std::move(decoded));
}

ParameterMap parseParameters(dvr::UString const& url, dvr::UString& noArgsPath)
{
    ParameterMap parameters;
    std::string const& bytes = url.getUTF8();
    std::size_t const question = bytes.find('?');
    if (question == std::string::npos) {
        noArgsPath = percentDecode(bytes);
        return parameters;
    }
    noArgsPath = percentDecode(bytes.substr(0, question));
    std::string const query = bytes.substr(question + 1);
    std::size_t position = 0;
    bool added = false;
    // Stops once no "=" is left, so trailing items without one are dropped. For "a=1&b&c=2" the
    // item "b" is passed over because the next "=" lies beyond its end, and a and c are stored.
    while (position < query.size() && query.find('=', position) != std::string::npos) {
        std::size_t itemEnd = query.find('&', position);
        if (itemEnd == std::string::npos)
            itemEnd = query.size();
        std::size_t const equals = query.find('=', position);
        if (equals < itemEnd) {
            // Splitting "a=1&amp;b=2" at "&" leaves "amp;b" as the second key, so the rest of the
            // HTML form is taken out here.
            dvr::UString const key =
                dvr::UString::fromUTF8(removeAll(query.substr(position, equals - position), "amp;"));
            // emplace leaves an existing key alone, which is what makes the first occurrence win.
            // Only the first "=" of an item separates, so "a=b=c" gives a the value "b=c".
            parameters.emplace(key, percentDecode(query.substr(equals + 1, itemEnd - equals - 1)));
            added = true;
        }
        position = itemEnd + 1;
    }
    // Reached only when the query has no "=" at all, so position is still 0 and the whole text
    // becomes the key: "?a&b" gives "a&b", and a bare "?" gives an empty key.
    if (!added)
        parameters.emplace(piece(query, std::min(position, query.size())), dvr::UString());
    return parameters;
}

bool HttpRequest::addHeaderLine(dvr::UString const& line, bool& headerEnd)
{
    if (line.empty()) {
        headerEnd = true;
        return true;
    }
    headerEnd = false;
    dvr::UString target;
    // The request line is tried first for each line. Passing the members directly is possible
    // because they are written only on success, so a header line cannot disturb them.
    if (parseFirstHeaderLine(line, method, target, version)) {
        dvr::UString rest;
        getParameters = parseParameters(target, rest);
        path = rest;
        return true;
    }
    std::string const& bytes = line.getUTF8();
    std::size_t const colon = bytes.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= bytes.size())
        return false;
    std::size_t valueStart = colon + 1;
    // The space is skipped only if something follows it, so the value keeps at least one byte: "A:
    // " yields a single space.
    if (bytes[valueStart] == ' ' && valueStart + 1 < bytes.size())
        ++valueStart;
    // The name is lower-cased here because applyHeader compares with lower-case literals only.
    applyHeader(asciiLower(bytes.substr(0, colon)), piece(bytes, valueStart), line);
    return true;
}

void HttpRequest::applyHeader(std::string const& name, dvr::UString const& value, dvr::UString const& line)
{
    if (name == "authorization") {
        authorization.set(value);
    } else if (name == "referer") {
        referer = value;
    } else if (name == "cookie") {
        // Replaces the whole map, so a second Cookie line discards the cookies of the first.
        setCookies(value);
    } else if (name == "content-type") {
        contentType = toContentType(value);
    } else if (name == "content-length") {
        contentLength = readInt32(value.getUTF8());
    } else if (name == "connection") {
        connection = toConnection(value);
    } else if (name == "host") {
        host = value;
    } else if (name == "upgrade") {
        if (asciiLower(value.getUTF8()) == "websocket")
            upgrade = WebSocketUpgrade;
    } else if (name == "origin") {
        origin = value;
    } else if (name == "accept") {
        accept = value;
    } else if (name == "if-none-match") {
        // Stored without quotes, the same bare form that HttpCacheControl::etag has before it is
        // written.
        ifNoneMatch = dvr::UString::fromUTF8(removeAll(value.getUTF8(), "\""));
    } else if (name.starts_with("sec-websocket-")) {
        // Gets the whole line, since the WebSocket part separates name and value itself.
        webSocket.addHeaderLine(line);
    } else if (name == "accept-encoding") {
        // Codings are appended, so several Accept-Encoding lines add up, while unknown ones leave
        // no entry.
        for (dvr::UString const& coding : value.split(',')) {
            Encoding const encoding = toEncoding(coding.trimLeft());
            if (encoding != UnknownEncoding)
                acceptEncoding.push_back(encoding);
        }
    }
}

bool HttpRequest::parseFirstHeaderLine(dvr::UString const& line, HttpMethod& method, dvr::UString& url,
                                       HttpVersion& version)
{
    std::vector<dvr::UString> const pieces = line.split(' ');
    if (pieces.size() != 3)
        return false;
    // Read into locals first, so that a line with a valid method but an unknown version changes no
    // out-parameter.
    HttpMethod const readMethod = toHttpMethod(pieces[0]);
    HttpVersion const readVersion = toHttpVersion(pieces[2]);
    if (readMethod == UnknownMethod || readVersion == UnknownVersion)
        return false;
    method = readMethod;
    version = readVersion;
    url = pieces[1];
    if (url.getUTF8().starts_with("http://")) {
        dvr::UString host;
        dvr::UString path;
        dvr::UString scheme;
        std::int32_t port = 0;
        parseUrl(pieces[1], host, port, path, scheme);
        url = path;
    }
    return true;
}

void HttpRequest::parseUrl(dvr::UString const& url, dvr::UString& host, std::int32_t& port, dvr::UString& path,
                           dvr::UString& scheme)
{
    // The outputs are cleared before url is read, so url must not be the same object as host or
    // path.
    host.clear();
    path.clear();
    port = -1;
    std::string const& bytes = url.getUTF8();
    std::size_t const slashes = bytes.find("//");
    if (slashes == std::string::npos) {
        path = url;
        return;
    }
    // With "//" at the very start, slashes - 1 would wrap round and take the whole URL as scheme.
    // Otherwise the 1 drops the colon.
    if (slashes != 0)
        scheme = piece(bytes, 0, slashes - 1);
    std::size_t const hostStart = slashes + 2;
    std::size_t hostEnd = bytes.find_first_of(":/", hostStart);
    host = piece(bytes, hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart);
    if (hostEnd == std::string::npos)
        return;
    if (bytes[hostEnd] == ':') {
        std::size_t const portEnd = bytes.find('/', hostEnd + 1);
        std::string const portText =
            bytes.substr(hostEnd + 1, portEnd == std::string::npos ? std::string::npos : portEnd - hostEnd - 1);
        port = readInt32(portText);
        hostEnd = portEnd == std::string::npos ? bytes.size() : portEnd;
    }
    path = piece(bytes, hostEnd);
}

CookieMap HttpRequest::parseCookieString(dvr::UString const& text)
{
    CookieMap cookies;
    for (dvr::UString const& entry : text.split(';')) {
        std::vector<dvr::UString> const parts = entry.split('=');
        if (parts.size() != 2)
            continue;
        dvr::UString name = parts[0];
        if (name.startsWith(dvr::US(" ")))
            name = name.substr(1);
        // Assignment lets a later cookie overwrite an earlier one, unlike the emplace in
        // parseParameters.
        cookies[name] = parts[1];
    }
    return cookies;
}

dvr::UString HttpRequest::createCookieString(CookieMap cookies)
{
    std::string text;
    for (auto const& [name, value] : cookies) {
        // Each entry adds at least "=", so a non-empty text reliably means that an entry came
        // before.
        if (!text.empty())
            text += "; ";
        text += name.getUTF8() + "=" + value.getUTF8();
    }
    return dvr::UString::fromUTF8(std::move(text));
}

void HttpRequest::setCookies(dvr::UString const& text)
{
    cookies = parseCookieString(text);
}

dvr::UString HttpRequest::toGETparametersString(ParameterMap const& parameters)
{
    if (parameters.empty())
        return {};
    std::string text = "?";
    for (auto const& [name, value] : parameters) {
        // The text starts as "?", so a length above 1 shows that something was already written.
        if (text.size() > 1)
            text += "&";
        text += name.getUTF8();
        if (!value.empty())
            text += "=" + value.getUTF8();
    }
    return dvr::UString::fromUTF8(std::move(text));
}

std::string HttpRequest::toString() const
{
    // The target is path alone. getParameters is not consulted, so a query must already be part of
    // path.
    std::string text = method == GET ? "GET" : "POST";
    text += " " + path.getUTF8() + " HTTP/1.0\r\nHost: " + host.getUTF8() + ":" + std::to_string(port) + "\r\n";
    if (!cookies.empty())
        text += "Cookie: " + createCookieString(cookies).getUTF8() + "\r\n";
    if (connection == CloseConnection)
        text += "Connection: close\r\n";
    if (method == GET)
        return text + "\r\n";
    // The http:: prefix is needed because the member toString hides the free functions of that
    // name.
    text += "Content-Type: " + http::toString(contentType).getUTF8() +
            "\r\nContent-Length: " + std::to_string(contentLength) + "\r\n\r\n";
    text += content;
    text += "\r\n";
    return text;
}

bool HttpRequest::acceptsEncoding(Encoding encoding) const
{
    for (Encoding const accepted : acceptEncoding)
        if (accepted == encoding)
            return true;
    return false;
}

} // namespace http
