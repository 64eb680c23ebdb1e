// The comparison of a stored certificate fingerprint with the certificate a remote recorder presents.
#include "link/certificate_pin.h"

#include <algorithm>
#include <cctype>

namespace dvr::client {
namespace {

// Judges a presented certificate by trimming blanks and upper-casing both fingerprints, so that "
// ab:cd " equals "AB:CD", and then comparing whole strings, SHA-256 before SHA-1.
std::string normalised(std::string const& text)
{
    std::size_t const begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return std::string();
    std::size_t const end = text.find_last_not_of(" \t\r\n");
    std::string result = text.substr(begin, end - begin + 1);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char byte) { return static_cast<char>(std::toupper(byte)); });
    return result;
}

} // namespace

PinVerdict checkCertificatePin(std::string const& stored, PresentedCertificate const& presented)
{
    // Tested before the stored text, so that a peer lacking either fingerprint cannot reach
    // FirstContact below.
    if (presented.sha1.empty() || presented.sha256.empty())
        return PinVerdict::Refused;
    std::string const pinned = normalised(stored);
    // Stored text made of blanks alone also ends up here, because normalised() turns it into an
    // empty string.
    if (pinned.empty())
        return PinVerdict::FirstContact;
    if (pinned == normalised(presented.sha256))
        return PinVerdict::Match;
    if (pinned == normalised(presented.sha1))
        return PinVerdict::MatchSha1;
    return PinVerdict::Refused;
}

} // namespace dvr::client
