// The comparison of a request's Origin or Referer with its own Host.
#include "web/same_origin.h"

#include "network/http_request.h"

#include <algorithm>

namespace dvr {

namespace {

std::string lowerAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return text;
}

// The host and optional port of an origin such as "https://Host:8443"; the whole text without "://".
std::string authorityOf(std::string const& origin)
{
    std::size_t const scheme = origin.find("://");
    std::string rest = scheme == std::string::npos ? origin : origin.substr(scheme + 3);
    std::size_t const end = rest.find_first_of("/?#");
    return end == std::string::npos ? rest : rest.substr(0, end);
}

} // namespace

bool originNamesHost(std::string const& origin, std::string const& host)
{
    return !host.empty() && lowerAscii(authorityOf(origin)) == lowerAscii(host);
}

bool comesFromOwnPages(http::HttpRequest const& request)
{
    std::string const host = request.host.getUTF8();
    if (!request.origin.empty())
        return originNamesHost(request.origin.getUTF8(), host);
    if (!request.referer.empty())
        return originNamesHost(request.referer.getUTF8(), host);
    return true;
}

} // namespace dvr
