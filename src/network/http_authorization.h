// http::HttpAuthorization: the credentials of an Authorization header (Basic or Digest) and the
// Digest response a password gives.
#pragma once

#include "network/http_enums.h"
#include "text/ustring.h"

namespace http {

// A plain value type filled from one header value by set(); the HTTP server's login check compares
// `response` with calculateResponse() of the stored password. Holds a Basic password in clear: never
// log it or the header it came from. No shared state; any thread.
class HttpAuthorization {
public:
    enum Scheme { UnknownScheme = 0, Basic = 1, Digest = 2 };
    enum Algorithm { UnknownAlgorithm = 0, MD5 = 1 };
    enum QualityOfProtection { UnknownQOP = 0, AuthQOP = 1, AuthIntQOP = 2 };

    HttpAuthorization() = default;

    // Parses the value of an Authorization header (the text after "Authorization:" and its one
    // space). The scheme is always replaced: it is the text before the first space ("" for a value
    // that starts with a space). Basic credentials are taken only when the base64 text decodes to
    // fewer than 256 bytes of UTF-8 with exactly one colon; otherwise user name and password stay.
    // Digest parameters are read as name=value pairs separated by commas (a comma after a backslash
    // stays in the value, nothing is unescaped), one pair of double quotes around a value removed;
    // parameters not present keep their previous values, so call it on a fresh object.
    void set(dvr::UString const& value);

    // The Digest response as 32 lower-case hex digits: MD5 of HA1, nonce, (nc, cnonce, "auth",) HA2
    // joined by colons. Empty for an algorithm other than MD5 (UnknownAlgorithm counts as MD5) and
    // for qop "auth-int", so an unsupported request never matches. UnknownQOP gives the short form
    // without nc and cnonce.
    static dvr::UString calculateResponse(dvr::UString const& username, dvr::UString const& realm,
                                          dvr::UString const& uri, dvr::UString const& nonce,
                                          dvr::UString const& cnonce, dvr::UString const& nc, HttpMethod method,
                                          Algorithm algorithm, QualityOfProtection qop, dvr::UString const& password);

    static dvr::UString toString(Scheme scheme);
    static dvr::UString toString(Algorithm algorithm);
    static dvr::UString toString(QualityOfProtection qop);
    // Exact, case-sensitive comparisons with the texts; anything else gives 0.
    static Scheme toScheme(dvr::UString const& text);
    static Algorithm toAlgorithm(dvr::UString const& text);
    static QualityOfProtection toQOP(dvr::UString const& text);

    Scheme scheme = UnknownScheme;
    dvr::UString username;
    dvr::UString password;
    dvr::UString realm;
    dvr::UString nonce;
    dvr::UString opaque;
    dvr::UString response;
    dvr::UString uri;
    dvr::UString nc;
    dvr::UString cnonce;
    QualityOfProtection qop = UnknownQOP;
    Algorithm algorithm = MD5;

private:
    void setBasic(std::string const& rest);
    void setDigest(std::string const& rest);
    void setDigestParameter(std::string const& name, std::string value);
};

} // namespace http
