// dvr::client::checkCertificatePin: whether the certificate a remote recorder presents is the one its
// link trusts.
#pragma once

#include <string>

namespace dvr::client {

// What a link makes of the certificate a remote recorder presents, given the fingerprint it stored.
enum class PinVerdict : int {
    // Nothing stored yet: the link trusts this certificate from now on (it stores the SHA-256 form).
    FirstContact = 0,
    // The stored SHA-256 fingerprint is the certificate's.
    Match = 1,
    // The stored fingerprint is the certificate's older SHA-1 form; the link stores the SHA-256 one.
    MatchSha1 = 2,
    // Another certificate, or the peer presented none: the link is refused.
    Refused = 3,
};

// The two fingerprints of the presented certificate (upper-case hexadecimal pairs joined by ":");
// both empty when the peer presented none.
struct PresentedCertificate {
    std::string sha1;
    std::string sha256;
};

// Compares the stored fingerprint with the presented certificate. Blanks around the stored text and
// the case of its hexadecimal digits do not count (a user may have typed or pasted it); anything
// else must match exactly. A peer without a certificate is refused, also on first contact.
PinVerdict checkCertificatePin(std::string const& stored, PresentedCertificate const& presented);

} // namespace dvr::client
