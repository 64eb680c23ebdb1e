// The envelope of web-service messages: WS-Addressing and WS-Security headers, and a body chosen by
// the message's Action.
#pragma once

#include "xml/soap_envelope.h"
#include "xml/ws_action_header.h"

class WSSecurityHeader;
class WSMessageIDHeader;
class WSReplyToHeader;
class WSToHeader;
class WSRelatesToHeader;

// Owns its headers and its body like every SOAPEnvelope; used by the one thread that built or parsed
// it. The accessors return the first header of their class (derived classes included), or null.
class WSEnvelope : public SOAPEnvelope {
public:
    // For an action other than NoAction: an Action header and the body that action's factory makes
    // (none for actions without a body class).
    explicit WSEnvelope(WSActionHeader::Action action = WSActionHeader::NoAction);
    // A fault message; a WSFault also gets the resource-framework fault action.
    explicit WSEnvelope(std::unique_ptr<SOAPFault> fault);

    // A new envelope parsed from text, or null when the text is not a SOAP envelope.
    static std::unique_ptr<WSEnvelope> parse(dvr::UString const& text);

    WSSecurityHeader* securityHeader() const;
    WSActionHeader* actionHeader() const;
    WSMessageIDHeader* messageIdHeader() const;
    WSReplyToHeader* replyToHeader() const;
    WSToHeader* toHeader() const;
    WSRelatesToHeader* relatesToHeader() const;
    // The first Action header's action, or NoAction.
    WSActionHeader::Action action() const;

    // SOAP 1.2: "wsa" and "d"; SOAP 1.1: "xsi"; then "xs"; then the WS body's own declarations.
    void addEnvelopeNamespaces(_xmlNode* envelope) const override;
    // Security, Action, MessageID, ReplyTo, To and RelatesTo children by local name; others are dropped.
    std::vector<std::unique_ptr<SOAPHeader>> parseHeaders(_xmlNode* headerElement) override;
    // The Action header's body, filled from every Body child of its element name; null without an
    // Action header (so when the Header follows the Body), for actions without a body, and for a
    // body that is not a WSBody.
    std::unique_ptr<SOAPBody> parseBody(_xmlNode* bodyElement) override;

private:
    template <typename Header> Header* firstHeader() const;
};
