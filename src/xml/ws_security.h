// The WS-Security UsernameToken of incoming requests and its password digest.
#pragma once

#include "xml/soap_element.h"
#include "xml/ws_element.h"

#include <wx/datetime.h>

// The token as received; it is read, never written. Owned by its WSSecurityHeader.
class WSSecurityUsernameToken : public SOAPBody {
public:
    enum PasswordType : int { UnknownPasswordType = 0, PasswordTextType = 1, PasswordDigestType = 2 };

    // The Type URI of the username token profile; "" for UnknownPasswordType and other values.
    static dvr::UString toURI(PasswordType type);
    // Exact match with one of the two URIs, else UnknownPasswordType.
    static PasswordType toPasswordType(dvr::UString const& uri);
    // Base64(SHA-1(nonce bytes, created, password)), 28 characters; "" when the nonce is not Base64.
    // Free of shared state; any thread.
    static dvr::UString toDigest(dvr::UString const& password, dvr::UString const& nonce, dvr::UString const& created);

    // True when the token carries a digest password that equals toDigest of storedPassword with the
    // token's nonce and creation time. Requires the digest type, a nonce and a creation time; the
    // texts are compared in time independent of where they differ. The freshness of `created` is the
    // caller's check.
    bool digestMatches(dvr::UString const& storedPassword) const;

    // created read as an ISO 8601 date-time; invalid when it is not one.
    wxDateTime createdDate() const;

    void addXml(_xmlNode* parent) const override;
    // Username, Password (with its Type), Nonce and Created by local name; a later element of a name
    // replaces an earlier one, an absent one leaves its member as it was.
    void parse(_xmlNode* node) override;

    dvr::UString username;
    dvr::UString password;
    PasswordType passwordType = UnknownPasswordType;
    dvr::UString nonce;
    dvr::UString created;
};

// The Security header: holds the token of its UsernameToken child; writes nothing.
class WSSecurityHeader : public WSHeader {
public:
    void addXml(_xmlNode* parent) const override;
    // Every UsernameToken child (any namespace) is read into usernameToken; other children are ignored.
    void parse(_xmlNode* node) override;

    WSSecurityUsernameToken usernameToken;
};
