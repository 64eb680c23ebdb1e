// Helpers of the ONVIF front-end's tests.
#include "onvifdevice/tests/onvif_test_support.h"

#include <array>
#include <cstdio>
#include <memory>

namespace onviftest {

// Makes the texts the ONVIF tests send: a password digest worked out by a python3 child process,
// and a whole SOAP request joined from strings. The digest thus comes from code other than the
// program's own, and callers put it into a Token that request() writes into the header. Both
// functions insert their arguments as they stand, so values must contain no single quote for the
// shell and no XML special characters unless they are meant as markup.
std::string pythonDigest(std::string const& nonce, std::string const& created, std::string const& password)
{
    // The three texts go through the environment, never through the command line's quoting.
    std::string const command =
        "NONCE='" + nonce + "' CREATED='" + created + "' PASSWORD='" + password +
        "' python3 -c \"import base64,hashlib,os;"
        "print(base64.b64encode(hashlib.sha1(base64.b64decode(os.environ['NONCE'])"
        "+os.environ['CREATED'].encode()+os.environ['PASSWORD'].encode()).digest()).decode())\"";
    // The deleter is pclose, which closes the pipe and waits for the child on every way out. Its
    // exit status is not looked at; a failed python3 shows by printing nothing to the pipe.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe)
        return {};
    std::array<char, 128> buffer{};
    std::string out;
    // One call reads at most 127 characters. A SHA-1 digest is 20 bytes, so 28 in Base64, and fits
    // into one piece.
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe.get()) != nullptr)
        out += buffer.data();
    // print ends its line with a newline, which would otherwise become part of the digest and make
    // every comparison fail.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

std::string request(std::string const& bodyXml, Token const& token, std::string const& to)
{
    std::string header;
    // A default Token has no username, so the request then has no Security element at all, which
    // is different from one with empty fields.
    if (!token.username.empty()) {
        char const* type =
            token.plainText
                ? "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordText"
                : "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordDigest";
        header +=
            "<Security xmlns=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd\">"
            "<UsernameToken><Username>" +
            token.username + "</Username><Password Type=\"" + type + "\">" + token.password + "</Password><Nonce>" +
            token.nonce +
            "</Nonce><Created "
            "xmlns=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd\">" +
            token.created + "</Created></UsernameToken></Security>";
    }
    if (!to.empty())
        header += "<a:To>" + to + "</a:To>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:a=\"http://www.w3.org/2005/08/addressing\">"
           "<s:Header>" +
           header + "</s:Header><s:Body>" + bodyXml + "</s:Body></s:Envelope>";
}

} // namespace onviftest
