// The WS-Security UsernameToken and its password digest.
#include "xml/ws_security.h"

#include "basics/sha1.h"
#include "tools/base64.h"
#include "tools/timestamp.h"
#include "xml/namespace_names.h"

#include <libxml/tree.h>

#include <string>
#include <vector>

namespace {

// Equal texts, in time that depends on the lengths only.
bool equalInConstantTime(std::string const& a, std::string const& b)
{
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    std::size_t const length = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < length; ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace

dvr::UString WSSecurityUsernameToken::toURI(PasswordType type)
{
    switch (type) {
    case PasswordTextType:
        return dvr::xmlns::passwordText;
    case PasswordDigestType:
        return dvr::xmlns::passwordDigest;
    case UnknownPasswordType:
        break;
    }
    return {};
}

WSSecurityUsernameToken::PasswordType WSSecurityUsernameToken::toPasswordType(dvr::UString const& uri)
{
    if (uri == dvr::xmlns::passwordText)
        return PasswordTextType;
    if (uri == dvr::xmlns::passwordDigest)
        return PasswordDigestType;
    return UnknownPasswordType;
}

dvr::UString WSSecurityUsernameToken::toDigest(dvr::UString const& password, dvr::UString const& nonce,
                                               dvr::UString const& created)
{
    std::string const& nonceText = nonce.getUTF8();
    // Decoded bytes are always fewer than the text's characters, so the whole nonce fits.
    std::vector<unsigned char> decoded(nonceText.size() + 1);
    unsigned decodedLength = 0;
    if (!dvr::base64decode(nonceText.c_str(), decoded.data(), static_cast<unsigned>(decoded.size()), &decodedLength))
        return {};
    SHA1State state;
    SHA1Init(&state);
    SHA1Update(&state, decoded.data(), decodedLength);
    std::string const& createdText = created.getUTF8();
    SHA1Update(&state, reinterpret_cast<unsigned char const*>(createdText.data()), static_cast<std::uint32_t>(createdText.size()));
    std::string const& passwordText = password.getUTF8();
    SHA1Update(&state, reinterpret_cast<unsigned char const*>(passwordText.data()), static_cast<std::uint32_t>(passwordText.size()));
    unsigned char digest[20];
    SHA1Final(digest, &state);
    return dvr::UString::fromASCII(dvr::base64encode(digest, sizeof digest));
}

bool WSSecurityUsernameToken::digestMatches(dvr::UString const& storedPassword) const
{
    if (passwordType != PasswordDigestType || nonce.empty() || created.empty())
        return false;
    dvr::UString const expected = toDigest(storedPassword, nonce, created);
    if (expected.empty())
        return false;
    return equalInConstantTime(expected.getUTF8(), password.getUTF8());
}

wxDateTime WSSecurityUsernameToken::createdDate() const
{
    return ts::fromISO8601(created.getWX());
}

void WSSecurityUsernameToken::addXml(_xmlNode*) const {}

void WSSecurityUsernameToken::parse(_xmlNode* node)
{
    if (node == nullptr)
        return;
    for (xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (XMLElement::isElement("Username", child)) {
            username = XMLElement::nodeValue(child);
        } else if (XMLElement::isElement("Password", child)) {
            password = XMLElement::nodeValue(child);
            passwordType = toPasswordType(XMLElement::attributeValue(child, "Type"));
        } else if (XMLElement::isElement("Nonce", child)) {
            nonce = XMLElement::nodeValue(child);
        } else if (XMLElement::isElement("Created", child)) {
            created = XMLElement::nodeValue(child);
        }
    }
}

void WSSecurityHeader::addXml(_xmlNode*) const {}

void WSSecurityHeader::parse(_xmlNode* node)
{
    if (node == nullptr)
        return;
    for (xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (XMLElement::isElement("UsernameToken", child))
            usernameToken.parse(child);
    }
}
