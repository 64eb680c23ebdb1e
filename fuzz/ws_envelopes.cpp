// Fuzzes the reading of SOAP and WS envelopes as the device services receive them: any text either
// is refused or reads into headers and a body whose written form reads back to the same written form,
// and the username token's digest takes any nonce.
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "xml/soap_fault.h"
#include "xml/ws_envelope.h"
#include "xml/ws_security.h"

#include <boost/optional.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Writes a parsed envelope, reads that text again and writes it once more. The first writing may
// still drop what writes nothing (a Security header leaves an empty Header behind); from the second
// on, the text must stay the same.
void checkRoundTrip(WSEnvelope const& envelope)
{
    dvr::UString const first = envelope.toXml();
    FUZZ_CHECK(!first.empty());
    auto const again = WSEnvelope::parse(first);
    FUZZ_CHECK(again != nullptr);
    dvr::UString const second = again->toXml();
    auto const third = WSEnvelope::parse(second);
    FUZZ_CHECK(third != nullptr);
    FUZZ_CHECK(third->toXml() == second);
    FUZZ_CHECK(again->isFault() == envelope.isFault());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    boost::optional<dvr::UString> const text =
        dvr::UString::tryFromUTF8(std::string(reinterpret_cast<char const*>(data), size));
    if (!text)
        return 0;
    auto const generic = SOAPEnvelope::parse(*text);
    auto const envelope = WSEnvelope::parse(*text);
    FUZZ_CHECK((generic == nullptr) == (envelope == nullptr));
    if (envelope == nullptr)
        return 0;
    checkRoundTrip(*envelope);
    if (WSSecurityHeader const* security = envelope->securityHeader()) {
        WSSecurityUsernameToken const& token = security->usernameToken;
        dvr::UString const digest = WSSecurityUsernameToken::toDigest("password", token.nonce, token.created);
        FUZZ_CHECK(digest.empty() || digest.length() == 28);
        (void)token.digestMatches("password");
        (void)token.createdDate();
    }
    return 0;
}
