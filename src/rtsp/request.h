// One RTSP request as a client sent it, the reading of its head and the small text helpers of the
// server's parts.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace rtsp {

// One parsed request: method, URL, headers (names compared without case) and body.
struct Request {
    std::string method;
    std::string url;
    std::string version;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string header(std::string const& name) const;
    // The URL's path without its leading "/": the part before its last "/" and the part after it.
    std::string urlPreSuffix;
    std::string urlSuffix;
};

// Parses one request head (up to and without the empty line): false when it is not a request line
// and header lines.
bool parseRequestHead(std::string const& head, Request& request);

// "npt=a-b" or "clock=A-B" of a Range header; neither flag set for "npt=now-", an empty or an unread
// range.
struct Range {
    bool npt = false;
    double start = 0;
    bool clock = false;
    std::string absStart;
    std::string absEnd;
};
Range parseRange(std::string const& text);

// The reason phrase of an answer's status code ("Error" for one the server does not use).
char const* reasonPhrase(int code);

std::string lowerCase(std::string text);
// Without leading blanks and tabs and without trailing blanks, tabs and CRs.
std::string trimmed(std::string const& text);
// A session id as the Session header carries it: 8 upper-case hexadecimal digits.
std::string sessionIdText(unsigned id);

} // namespace rtsp
