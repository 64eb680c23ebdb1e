// Splitting URLs into address and login.
#include "network/url_credentials.h"

#include <boost/optional/optional.hpp>

#include <algorithm>
#include <cctype>
#include <string>

namespace dvr {

namespace {

// The byte range of the user information with its "@": [begin, at); none when the URL has none.
struct UserInfoRange {
    std::size_t begin = std::string::npos;
    std::size_t at = std::string::npos;
};

UserInfoRange findUserInfo(std::string const& bytes)
{
    UserInfoRange range;
    std::size_t const schemeEnd = bytes.find("://");
    if (schemeEnd == std::string::npos)
        return range;
    std::size_t const begin = schemeEnd + 3;
    std::size_t const addressEnd = std::min(bytes.find_first_of("/?#", begin), bytes.size());
    std::size_t const at = bytes.rfind('@', addressEnd == 0 ? 0 : addressEnd - 1);
    if (at == std::string::npos || at < begin)
        return range;
    range.begin = begin;
    range.at = at;
    return range;
}

UString decodedOrAsWritten(std::string const& piece)
{
    if (boost::optional<UString> decoded = UString::tryFromURL(piece))
        return *decoded;
    return UString::fromUTF8(piece);
}

} // namespace

UrlLogin splitUrlLogin(UString const& url)
{
    std::string const& bytes = url.getUTF8();
    UserInfoRange const range = findUserInfo(bytes);
    if (range.begin == std::string::npos)
        return {url, {}, {}};
    std::string const userInfo = bytes.substr(range.begin, range.at - range.begin);
    std::size_t const colon = userInfo.find(':');
    UrlLogin login;
    login.url = UString::fromUTF8(bytes.substr(0, range.begin) + bytes.substr(range.at + 1));
    login.user = decodedOrAsWritten(userInfo.substr(0, colon));
    if (colon != std::string::npos)
        login.password = decodedOrAsWritten(userInfo.substr(colon + 1));
    return login;
}

UString urlWithoutLogin(UString const& url)
{
    return splitUrlLogin(url).url;
}

bool isHttpUrl(UString const& url)
{
    std::string const& bytes = url.getUTF8();
    std::size_t const schemeEnd = bytes.find("://");
    if (schemeEnd == std::string::npos)
        return false;
    std::string scheme = bytes.substr(0, schemeEnd);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme == "http" || scheme == "https";
}

} // namespace dvr
