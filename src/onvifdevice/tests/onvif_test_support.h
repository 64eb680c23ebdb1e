// Helpers of the ONVIF front-end's tests: request envelopes as clients write them, and the
// UsernameToken digest as python3's hashlib computes it.
#pragma once

#include <string>

namespace onviftest {

inline constexpr char device[] = "http://www.onvif.org/ver10/device/wsdl";
inline constexpr char media[] = "http://www.onvif.org/ver10/media/wsdl";
inline constexpr char ptz[] = "http://www.onvif.org/ver20/ptz/wsdl";
inline constexpr char events[] = "http://www.onvif.org/ver10/events/wsdl";
inline constexpr char notification[] = "http://docs.oasis-open.org/wsn/b-2";

// An element of the namespace holding content.
inline std::string element(char const* name, char const* ns, std::string const& content = {})
{
    return "<" + std::string(name) + " xmlns=\"" + ns + "\">" + content + "</" + name + ">";
}

// Base64(SHA-1(decoded nonce, created, password)) computed by python3; "" when python3 fails.
std::string pythonDigest(std::string const& nonce, std::string const& created, std::string const& password);

// A SOAP 1.2 request whose Body holds bodyXml, with a WS-Security header carrying the token when
// username is not empty (digest type unless plainText), and the given To header when not empty.
struct Token {
    std::string username;
    std::string password; // the Password element's text
    std::string nonce;
    std::string created;
    bool plainText = false;
};
std::string request(std::string const& bodyXml, Token const& token = {}, std::string const& to = {});

} // namespace onviftest
