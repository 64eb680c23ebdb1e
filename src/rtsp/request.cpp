// Reading RTSP request heads.
#include "rtsp/request.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace rtsp {

// Reads the text of an RTSP request into its parts. parseRequestHead checks the request line,
// collects the headers and then derives the two path parts from the URL; Request::header later
// finds a value by lowering both names. It fills the Request as it reads, so after a false result
// some fields may already be set. parseRange reads a header's value on its own and reports what it
// understood through flags.
std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Text of only blanks and tabs returns early, as there is no first character to count a length
// from.
std::string trimmed(std::string const& text)
{
    std::size_t const first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    std::size_t const last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// An id of 0x1A2B becomes "00001A2B".
std::string sessionIdText(unsigned id)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", id);
    return text;
}

char const* reasonPhrase(int code)
{
    switch (code) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Stream Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Request Entity Too Large";
    case 453: return "Not Enough Bandwidth";
    case 454: return "Session Not Found";
    case 455: return "Method Not Valid in This State";
    case 459: return "Aggregate Operation Not Allowed";
    case 461: return "Unsupported Transport";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    default: return "Error";
    }
}

// The first of several equal headers wins. An absent header and one with an empty value both give
// an empty string.
std::string Request::header(std::string const& name) const
{
    std::string const wanted = lowerCase(name);
    for (auto const& [key, value] : headers)
        if (lowerCase(key) == wanted)
            return value;
    return {};
}

// Expects a fresh Request: headers are appended, and urlPreSuffix is not written for a path of one
// part.
bool parseRequestHead(std::string const& head, Request& request)
{
    std::size_t const lineEnd = head.find("\r\n");
    std::string const first = head.substr(0, lineEnd);
    std::size_t const a = first.find(' ');
    std::size_t const b = a == std::string::npos ? std::string::npos : first.find(' ', a + 1);
    // Needs two spaces with a method before the first and a URL between them; "PLAY  RTSP/1.0"
    // fails because b is a + 1.
    if (a == std::string::npos || b == std::string::npos || a == 0 || b == a + 1)
        return false;
    request.method = first.substr(0, a);
    request.url = first.substr(a + 1, b - a - 1);
    request.version = first.substr(b + 1);
    if (request.version.rfind("RTSP/", 0) != 0)
        return false;
    for (char const c : request.method)
        if (!std::isupper(static_cast<unsigned char>(c)) && c != '_')
            return false;
    std::size_t position = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (position < head.size()) {
        std::size_t const end = head.find("\r\n", position);
        std::string const line = head.substr(position, end == std::string::npos ? std::string::npos : end - position);
        // Moves on before the line is looked at, so skipping an empty line cannot loop forever.
        position = end == std::string::npos ? head.size() : end + 2;
        if (line.empty())
            continue;
        std::size_t const colon = line.find(':');
        if (colon == std::string::npos || colon == 0)
            return false;
        // Only the first colon splits, so a value may hold colons itself.
        request.headers.emplace_back(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
    }
    // The path of the URL: after "rtsp://host[:port]" (or the URL itself when it names no host).
    std::string path = request.url;
    if (std::size_t const scheme = path.find("://"); scheme != std::string::npos) {
        std::size_t const slash = path.find('/', scheme + 3);
        path = slash == std::string::npos ? std::string() : path.substr(slash + 1);
    } else if (!path.empty() && path[0] == '/') {
        path = path.substr(1);
    }
    // Trailing slashes go first, so that "live/cam1/" splits into "live" and "cam1" and not into
    // "live/cam1" and an empty suffix.
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    std::size_t const last = path.rfind('/');
    if (last == std::string::npos) {
        request.urlSuffix = path;
    } else {
        request.urlPreSuffix = path.substr(0, last);
        request.urlSuffix = path.substr(last + 1);
    }
    return true;
}

Range parseRange(std::string const& text)
{
    Range range;
    std::string const value = trimmed(text);
    if (value.rfind("npt=", 0) == 0) {
        // For "npt=10-20" the dash is at 6, so 2 characters are taken: "10". The end of an npt
        // range is not kept.
        std::string const from = value.substr(4, value.find('-') == std::string::npos ? std::string::npos : value.find('-') - 4);
        if (from != "now" && !from.empty()) {
            char* end = nullptr;
            double const start = std::strtod(from.c_str(), &end);
            if (end != from.c_str() && start >= 0) {
                range.npt = true;
                range.start = start;
            }
        }
    } else if (value.rfind("clock=", 0) == 0) {
        std::string const rest = value.substr(6);
        std::size_t const dash = rest.find('-');
        range.absStart = trimmed(rest.substr(0, dash));
        range.absEnd = dash == std::string::npos ? std::string() : trimmed(rest.substr(dash + 1));
        // The texts stay set even when one exceeds 32 characters, so callers must test the flag
        // first.
        range.clock = !range.absStart.empty() && range.absStart.size() <= 32 && range.absEnd.size() <= 32;
    }
    return range;
}

} // namespace rtsp
