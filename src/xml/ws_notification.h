// The WS-BaseNotification fault and subscription-manager bodies as far as the WS envelope needs them.
// FIXME: the subscription-manager fields (termination time, current time) come with the renewal and
// unsubscription messages.
#pragma once

#include "xml/soap_fault.h"
#include "xml/ws_base_fault.h"
#include "xml/ws_body.h"

// A SOAP fault that carries a WS-BaseFaults fault; an envelope around one gets the resource-framework
// fault action. Owned by its envelope.
class WSFault : public SOAPFault {
public:
    // For reading: its Detail, when read, holds no base fault.
    WSFault() = default;
    // The code Sender without subcode, the base fault's reason as the one reason text, and a Detail
    // carrying the base fault (not null), which the fault then owns.
    explicit WSFault(std::unique_ptr<WSBaseFault> baseFault);
    ~WSFault() override;

    std::unique_ptr<SOAPDetail> createDetail() const override;
};

// A subscription-manager body: its own element in the base notification namespace, declared on the
// Envelope element as "wsnt".
class WSSubscriptionManagerBody : public WSBody {
public:
    WSSubscriptionManagerBody(WSActionHeader::Action bodyAction, WSEnvelope const* owner, char const* element)
        : WSElement(owner), WSBody(bodyAction, owner), m_element(element)
    {
    }

    void addNamespaces(_xmlNode* envelope) const override;
    dvr::UString elementName() const override { return dvr::UString::fromUTF8(m_element); }

private:
    char const* m_element;
};

class WSSubscriptionManagerUnsubscribe : public WSSubscriptionManagerBody {
public:
    explicit WSSubscriptionManagerUnsubscribe(WSEnvelope const* owner)
        : WSElement(owner), WSSubscriptionManagerBody(WSActionHeader::UnsubscribeRequest, owner, "Unsubscribe")
    {
    }
};

class WSSubscriptionManagerUnsubscribeResponse : public WSSubscriptionManagerBody {
public:
    explicit WSSubscriptionManagerUnsubscribeResponse(WSEnvelope const* owner)
        : WSElement(owner), WSSubscriptionManagerBody(WSActionHeader::UnsubscribeResponse, owner, "UnsubscribeResponse")
    {
    }
};

class WSSubscriptionManagerRenew : public WSSubscriptionManagerBody {
public:
    explicit WSSubscriptionManagerRenew(WSEnvelope const* owner)
        : WSElement(owner), WSSubscriptionManagerBody(WSActionHeader::RenewRequest, owner, "Renew")
    {
    }
};

class WSSubscriptionManagerRenewResponse : public WSSubscriptionManagerBody {
public:
    explicit WSSubscriptionManagerRenewResponse(WSEnvelope const* owner)
        : WSElement(owner), WSSubscriptionManagerBody(WSActionHeader::RenewResponse, owner, "RenewResponse")
    {
    }
};
