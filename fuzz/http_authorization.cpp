// Fuzzes the reading of Authorization header values (Basic and Digest) and the Digest response of
// whatever was read: never a crash, and a response is always 32 hex digits or nothing.
#include "network/http_authorization.h"
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "text/ustring.h"
#include "tools/base64.h"

#include <boost/optional.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

bool isResponse(dvr::UString const& text)
{
    if (text.empty())
        return true;
    if (text.size() != 32)
        return false;
    for (char const c : text.getUTF8())
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

void fuzzValue(dvr::UString const& value)
{
    http::HttpAuthorization authorization;
    authorization.set(value);
    dvr::UString const response = http::HttpAuthorization::calculateResponse(
        authorization.username, authorization.realm, authorization.uri, authorization.nonce, authorization.cnonce,
        authorization.nc, http::POST, authorization.algorithm, authorization.qop, authorization.password);
    FUZZ_CHECK(isResponse(response));
    FUZZ_CHECK(authorization.scheme == http::HttpAuthorization::Digest || authorization.realm.empty());
    FUZZ_CHECK(authorization.scheme == http::HttpAuthorization::Basic || authorization.password.empty());
}

// Credentials with one colon, sent as Basic, read back as they were. A leading byte-order mark is
// dropped by the text type itself, as from every UTF-8 text, so a name or password that starts with
// one is left out.
void fuzzBasicRoundTrip(std::string const& bytes)
{
    std::size_t const colon = bytes.find(':');
    if (colon == std::string::npos || bytes.find(':', colon + 1) != std::string::npos || bytes.size() >= 256 ||
        bytes.starts_with("\xEF\xBB\xBF") || bytes.compare(colon + 1, 3, "\xEF\xBB\xBF") == 0)
        return;
    boost::optional<dvr::UString> const text = dvr::UString::tryFromUTF8(bytes);
    if (!text)
        return;
    http::HttpAuthorization authorization;
    authorization.set(
        dvr::UString::fromASCII("Basic " + dvr::base64encode(bytes.data(), static_cast<unsigned>(bytes.size()))));
    FUZZ_CHECK(authorization.username.getUTF8() == bytes.substr(0, colon));
    FUZZ_CHECK(authorization.password.getUTF8() == bytes.substr(colon + 1));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string const bytes(reinterpret_cast<char const*>(data), size);
    if (boost::optional<dvr::UString> const text = dvr::UString::tryFromUTF8(bytes)) {
        fuzzValue(*text);
        fuzzValue(dvr::US("Digest ") + *text);
        fuzzValue(dvr::US("Basic ") + *text);
    }
    fuzzBasicRoundTrip(bytes);
    return 0;
}
