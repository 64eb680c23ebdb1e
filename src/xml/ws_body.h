// The base of every WS message body; on its own, the empty body of the pause and resume operations of
// a subscription manager.
#pragma once

#include "xml/soap_element.h"
#include "xml/ws_action_header.h"
#include "xml/ws_element.h"

class WSBody : public virtual SOAPBody, public virtual WSElement {
public:
    explicit WSBody(WSEnvelope const* owner = nullptr) : WSElement(owner) {}
    WSBody(WSActionHeader::Action bodyAction, WSEnvelope const* owner) : WSElement(owner), action(bodyAction) {}

    // One empty element named elementName, in the namespace of the action's group when the Envelope
    // declares it (else in the Body's namespace).
    void addXml(_xmlNode* parent) const override;
    void parse(_xmlNode* node) override;
    // Declares the namespaces this body needs on the Envelope element; nothing here.
    virtual void addNamespaces(_xmlNode* envelope) const;
    // The element this body is written as and read from.
    virtual dvr::UString elementName() const;

    WSActionHeader::Action action = WSActionHeader::NoAction;
};
