// Camera addresses: scheme check and user information taken out of URLs.
#include "cameras/camera_url.h"

#include <cctype>
#include <string>

namespace dvr {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// "%XX" sequences become their byte; a "%" not followed by two hex digits stays as it is.
std::string percentDecoded(std::string const& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string lowered(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

bool isHttpUrl(UString const& url)
{
    std::string const text = lowered(url.getUTF8());
    return text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0;
}

CameraUrl splitUserInfo(UString const& url)
{
    std::string const text = url.getUTF8();
    std::size_t const scheme = text.find("://");
    if (scheme == std::string::npos)
        return {url, {}, {}};
    std::size_t const authority = scheme + 3;
    std::size_t const authorityEnd = text.find_first_of("/?#", authority);
    std::size_t const at = text.rfind('@', authorityEnd == std::string::npos ? std::string::npos : authorityEnd - 1);
    if (at == std::string::npos || at < authority || (authorityEnd != std::string::npos && at >= authorityEnd))
        return {url, {}, {}};
    std::string const userInfo = text.substr(authority, at - authority);
    std::size_t const colon = userInfo.find(':');
    std::string const user = userInfo.substr(0, colon);
    std::string const password = colon == std::string::npos ? std::string() : userInfo.substr(colon + 1);
    return {UString::fromUTF8(text.substr(0, authority) + text.substr(at + 1)), UString::fromUTF8(percentDecoded(user)),
            UString::fromUTF8(percentDecoded(password))};
}

} // namespace dvr
