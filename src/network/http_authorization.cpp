// Parsing Authorization header values and computing Digest responses.
#include "network/http_authorization.h"

#include "text/digest.h"
#include "tools/base64.h"

#include <boost/optional.hpp>

#include <string>

namespace http {

namespace {

// Decoded Basic credentials count only below this many bytes.
constexpr unsigned basicBufferSize = 256;

// The 16 digest bytes become 32 hex digits. The lower case matters: calculateResponse hashes this
// text again for HA1 and HA2, so upper-case digits would give another response.
std::string md5Hex(std::string const& bytes)
{
    unsigned char digest[16];
    dvr::MD5(digest, bytes.data(), static_cast<unsigned>(bytes.size()));
    return dvr::toLowerHex(digest, sizeof digest);
}

} // namespace

// Splits the value at its first space and hands the remainder to the parser of that scheme. With
// an unrecognised scheme only the scheme field changes.
void HttpAuthorization::set(dvr::UString const& value)
{
    std::string const& bytes = value.getUTF8();
    std::size_t const space = bytes.find(' ');
    scheme = toScheme(dvr::UString::fromUTF8(bytes.substr(0, space)));
    // Without a space, npos + 1 would wrap to 0 and the scheme word itself would be parsed as
    // credentials, hence the separate empty case.
    std::string const rest = space == std::string::npos ? std::string() : bytes.substr(space + 1);
    if (scheme == Basic)
        setBasic(rest);
    else if (scheme == Digest)
        setDigest(rest);
}

// Sets user name and password together or leaves both: each check returns before the first
// assignment.
void HttpAuthorization::setBasic(std::string const& rest)
{
    char decoded[basicBufferSize];
    unsigned length = 0;
    // The decoder is given the size of the whole buffer, yet a full one is refused too: 255
    // decoded bytes pass, 256 do not.
    if (!dvr::base64decode(rest.c_str(), decoded, sizeof decoded, &length) || length >= basicBufferSize)
        return;
    boost::optional<dvr::UString> const text = dvr::UString::tryFromUTF8(std::string(decoded, length));
    if (!text)
        return;
    std::vector<dvr::UString> const pieces = text->split(':');
    if (pieces.size() != 2)
        return;
    username = pieces[0];
    password = pieces[1];
}

// One pass that alternates between looking for "=" (inValue false) and for the end of the value
// (inValue true). For realm="a", nc=1 the "=" is at 5 and the comma at 9, which gives realm and
// the quoted a; start becomes 10, and the last byte at 14 ends nc with 1. A name whose "=" is the
// last byte of the text is dropped.
void HttpAuthorization::setDigest(std::string const& rest)
{
    if (rest.size() < 2)
        return;
    std::size_t start = 0;
    std::size_t equals = 0;
    bool inValue = false;
    // Position 0 is never examined: a parameter needs a name before its "=".
    for (std::size_t position = 1; position < rest.size(); ++position) {
        if (!inValue) {
            if (rest[position] == '=') {
                equals = position;
                inValue = true;
            }
            continue;
        }
        // Only a comma or the end of the text closes a value, so a further "=" stays part of it,
        // as in uri="/a?b=1".
        std::size_t end = std::string::npos;
        if (rest[position] == ',' && rest[position - 1] != '\\')
            end = position;
        else if (position + 1 == rest.size())
            end = rest.size();
        if (end == std::string::npos)
            continue;
        // Skips the blanks that usually follow the comma. Blanks before the "=" stay in the name,
        // which then matches no parameter.
        std::size_t nameStart = start;
        while (nameStart < equals && (rest[nameStart] == ' ' || (rest[nameStart] >= '\t' && rest[nameStart] <= '\r')))
            ++nameStart;
        setDigestParameter(rest.substr(nameStart, equals - nameStart), rest.substr(equals + 1, end - equals - 1));
        start = position + 1;
        inValue = false;
    }
}

// Stores one pair in its field. Names are compared exactly, unknown ones are ignored, and a
// repeated name overwrites the earlier value.
void HttpAuthorization::setDigestParameter(std::string const& name, std::string value)
{
    // Each end is tested by itself, so a quote on one side only is removed as well. A value that
    // is a single quote character stays as it is.
    if (value.size() > 1) {
        if (value.front() == '"')
            value.erase(0, 1);
        if (!value.empty() && value.back() == '"')
            value.pop_back();
    }
    // The cuts fall on ASCII bytes of a valid UTF-8 text, so every piece is valid UTF-8 too.
    dvr::UString const text = dvr::UString::fromUTF8(std::move(value));
    if (name == "username")
        username = text;
    else if (name == "realm")
        realm = text;
    else if (name == "nonce")
        nonce = text;
    else if (name == "uri")
        uri = text;
    else if (name == "response")
        response = text;
    else if (name == "opaque")
        opaque = text;
    else if (name == "nc")
        nc = text;
    else if (name == "cnonce")
        cnonce = text;
    else if (name == "qop")
        qop = toQOP(text);
    else if (name == "algorithm")
        algorithm = toAlgorithm(text);
}

// Static, so it works on its arguments alone; the parameters named like fields hide them. HA1
// covers user, realm and password, HA2 the method and the URI.
dvr::UString HttpAuthorization::calculateResponse(dvr::UString const& username, dvr::UString const& realm,
                                                  dvr::UString const& uri, dvr::UString const& nonce,
                                                  dvr::UString const& cnonce, dvr::UString const& nc, HttpMethod method,
                                                  Algorithm algorithm, QualityOfProtection qop,
                                                  dvr::UString const& password)
{
    if (algorithm != UnknownAlgorithm && algorithm != MD5)
        return {};
    // In HTTP Digest, auth-int also hashes the request body into HA2, and no body is passed here.
    if (qop != UnknownQOP && qop != AuthQOP)
        return {};
    std::string const ha1 = md5Hex(username.getUTF8() + ":" + realm.getUTF8() + ":" + password.getUTF8());
    // The http:: is needed: inside the class, its own toString overloads hide the one for
    // HttpMethod.
    std::string const ha2 = md5Hex(http::toString(method).getUTF8() + ":" + uri.getUTF8());
    // nc goes in as the text received, such as 00000001; turned into a number and back it would
    // lose its zeros and change the hash.
    std::string const joined =
        qop == AuthQOP ? ha1 + ":" + nonce.getUTF8() + ":" + nc.getUTF8() + ":" + cnonce.getUTF8() + ":auth:" + ha2
                       : ha1 + ":" + nonce.getUTF8() + ":" + ha2;
    return dvr::UString::fromASCII(md5Hex(joined));
}

dvr::UString HttpAuthorization::toString(Scheme scheme)
{
    switch (scheme) {
    case Basic:
        return dvr::US("Basic");
    case Digest:
        return dvr::US("Digest");
    default:
        return {};
    }
}

dvr::UString HttpAuthorization::toString(Algorithm algorithm)
{
    return algorithm == MD5 ? dvr::US("MD5") : dvr::UString();
}

dvr::UString HttpAuthorization::toString(QualityOfProtection qop)
{
    switch (qop) {
    case AuthQOP:
        return dvr::US("auth");
    case AuthIntQOP:
        return dvr::US("auth-int");
    default:
        return {};
    }
}

HttpAuthorization::Scheme HttpAuthorization::toScheme(dvr::UString const& text)
{
    std::string const& bytes = text.getUTF8();
    if (bytes == "Basic")
        return Basic;
    if (bytes == "Digest")
        return Digest;
    return UnknownScheme;
}

HttpAuthorization::Algorithm HttpAuthorization::toAlgorithm(dvr::UString const& text)
{
    return text.getUTF8() == "MD5" ? MD5 : UnknownAlgorithm;
}

// Compares the whole text, so a list such as "auth,auth-int" gives UnknownQOP.
HttpAuthorization::QualityOfProtection HttpAuthorization::toQOP(dvr::UString const& text)
{
    std::string const& bytes = text.getUTF8();
    if (bytes == "auth")
        return AuthQOP;
    if (bytes == "auth-int")
        return AuthIntQOP;
    return UnknownQOP;
}

} // namespace http
