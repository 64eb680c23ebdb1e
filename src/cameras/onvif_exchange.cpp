// The ONVIF camera driver's SOAP exchanges: signed posts within bounds, and addresses kept on the
// configured host.
#include "cameras/onvif_exchange.h"

#include "onvif/onvif_request.h"

#include <string>

namespace onvif {

namespace {

// The position just after "scheme://", or npos.
std::size_t onvifAuthorityStart(std::string const& url)
{
    std::size_t const scheme = url.find("://");
    return scheme == std::string::npos ? std::string::npos : scheme + 3;
}

} // namespace

dvr::FetchLimits exchangeLimits()
{
    dvr::FetchLimits limits;
    limits.maxBytes = exchangeMaxBytes;
    limits.timeoutSeconds = exchangeTimeoutSeconds;
    return limits;
}

bool post(onvifRequest& request, dvr::UString const& url, dvrAbortChecker* checker, Login const& login)
{
    if (url.empty() || withoutLogin(url) != url)
        return false;
    dvr::UString const reply =
        fetchUrlWithPost(url, request.getXml(), checker, login.user, login.password, exchangeLimits());
    if (reply.empty())
        return false;
    static_cast<void>(request.getResponse().parseStringToCleanXml(reply));
    return true;
}

dvr::UString withoutLogin(dvr::UString const& url)
{
    std::string text = url.getUTF8();
    std::size_t const start = onvifAuthorityStart(text);
    if (start == std::string::npos)
        return url;
    std::size_t const end = text.find_first_of("/?#", start);
    std::size_t const at = text.rfind('@', end == std::string::npos ? text.size() : end);
    if (at == std::string::npos || at < start)
        return url;
    text.erase(start, at + 1 - start);
    return dvr::UString::fromUTF8(text);
}

std::optional<dvr::UString> rebuildOnBase(dvr::UString const& announced, dvr::UString const& base)
{
    std::string const address = announced.getUTF8();
    std::string lower;
    for (char c : address.substr(0, 8))
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0)
        return std::nullopt;
    std::size_t const pathStart = address.find('/', onvifAuthorityStart(address));
    if (pathStart == std::string::npos)
        return std::nullopt;
    std::string const root = withoutLogin(base).getUTF8();
    std::size_t const start = onvifAuthorityStart(root);
    if (start == std::string::npos || start == root.size())
        return std::nullopt;
    std::size_t const rootEnd = root.find('/', start);
    std::string const authority = root.substr(0, rootEnd);
    std::string const rest = address.substr(pathStart);
    // A path that holds a fragment or blanks is not a service address.
    if (rest.find_first_of(" #\r\n") != std::string::npos)
        return std::nullopt;
    return dvr::UString::fromUTF8(authority + rest);
}

} // namespace onvif
