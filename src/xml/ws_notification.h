// The WS-BaseNotification fault and the subscription-manager bodies: Renew and Unsubscribe with their answers.
#pragma once

#include "xml/soap_fault.h"
#include "xml/ws_base_fault.h"
#include "xml/ws_base_notification_body.h"
#include "xml/ws_body.h"
#include "xml/xml_time.h"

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

// A subscription-manager body: its own element in the base notification namespace, which the
// Envelope declares as "wsnt" (with "wstop") through the base notification body. Reading takes
// children by local name in any namespace. Owned by its envelope; one thread at a time.
class WSSubscriptionManagerBody : public WSBaseNotificationBody {
public:
    WSSubscriptionManagerBody(WSActionHeader::Action bodyAction, WSEnvelope const* owner, char const* element)
        : WSElement(owner), WSBody(bodyAction, owner), m_element(element)
    {
    }

    // The empty element named elementName().
    void addXml(_xmlNode* parent) const override;
    void parse(_xmlNode* node) override;
    dvr::UString elementName() const override { return dvr::UString::fromUTF8(m_element); }

protected:
    _xmlNode* addOwnElement(_xmlNode* parent) const;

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

// The requested termination time: an instant, or a duration added to the present one; relative zero
// and unset when absent.
class WSSubscriptionManagerRenew : public WSSubscriptionManagerBody {
public:
    explicit WSSubscriptionManagerRenew(WSEnvelope const* owner)
        : WSElement(owner), WSSubscriptionManagerBody(WSActionHeader::RenewRequest, owner, "Renew")
    {
    }

    // Renew with TerminationTime, always.
    void addXml(_xmlNode* parent) const override;
    // The last readable TerminationTime counts.
    void parse(_xmlNode* node) override;

    XMLAbsoluteOrRelativeTimeType terminationTime{false};
};

// The new termination time and the present moment, which is taken when the body is made.
class WSSubscriptionManagerRenewResponse : public WSSubscriptionManagerBody {
public:
    explicit WSSubscriptionManagerRenewResponse(WSEnvelope const* owner);

    // RenewResponse with TerminationTime, always, then CurrentTime unless it holds an invalid time.
    void addXml(_xmlNode* parent) const override;
    void parse(_xmlNode* node) override;

    XMLAbsoluteOrRelativeTimeType terminationTime{true};
    XMLAbsoluteOrRelativeTimeType currentTime{true};
};
