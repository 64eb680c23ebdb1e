// WS-BaseFaults: the fault element of a failed WS-Notification request, with its time stamp and
// description, the notification fault kinds, and the SOAP Detail that carries one.
#pragma once

#include "xml/soap_fault.h"
#include "xml/ws_element.h"
#include "xml/ws_endpoint_reference.h"
#include "xml/xml_time.h"

#include <cstdint>
#include <memory>

// The abstract base fault: an element named faultName() in faultNamespace() holding Timestamp and,
// when set, Description. Made with the current time of the recorder's clock in whole seconds, written
// in UTC. Owned by the detail that carries it; one thread.
class WSBaseFault : public WSElement, public SOAPBody {
public:
    explicit WSBaseFault(WSEnvelope const* owner = nullptr);
    ~WSBaseFault() override;

    void addXml(_xmlNode* parent) const override;
    // Timestamp and Description children by local name, the last readable one counting; the fault's
    // own name plays no part.
    void parse(_xmlNode* faultElement) override;
    // faultNamespace() alone: the envelope declares it before the fault is written.
    XMLNamespaceURIs namespaces() const override;

    // A new reason text for the SOAP fault.
    virtual std::unique_ptr<SOAPReasonText> reason() const = 0;
    virtual dvr::UString faultName() const = 0;
    // "http://docs.oasis-open.org/wsrf/bf-2".
    virtual dvr::UString faultNamespace() const;

    XMLAbsoluteOrRelativeTimeType timestamp{true};
    WSEndpointReference originator;
    dvr::UString description;
};

// The WS-BaseNotification faults, named by their kind.
class WSBaseNotificationFault : public WSBaseFault {
public:
    enum Type : std::int32_t {
        NoFault = 0,
        SubscribeCreationFailedFault = 1,
        InvalidFilterFault = 2,
        TopicExpressionDialectUnknownFault = 3,
        InvalidTopicExpressionFault = 4,
        TopicNotSupportedFault = 5,
        MultipleTopicsSpecifiedFault = 6,
        InvalidProducerPropertiesExpressionFault = 7,
        InvalidMessageContentExpressionFault = 8,
        UnrecognizedPolicyRequestFault = 9,
        UnsupportedPolicyRequestFault = 10,
        NotifyMessageNotSupportedFault = 11,
        UnacceptableInitialTerminationTimeFault = 12,
        NoCurrentMessageOnTopicFault = 13,
        UnableToGetMessagesFault = 14,
        UnableToDestroyPullPointFault = 15,
        UnableToCreatePullPointFault = 16,
        UnacceptableTerminationTimeFault = 17,
        UnableToDestroySubscriptionFault = 18,
        PauseFailedFault = 19,
        ResumeFailedFault = 20,
    };

    explicit WSBaseNotificationFault(Type type) : WSBaseFault(nullptr), faultType(type) {}
    ~WSBaseNotificationFault() override;

    // The fault element's name; "" outside 1 to 20.
    static dvr::UString toString(Type type);

    // toString(faultType) in English.
    std::unique_ptr<SOAPReasonText> reason() const override;
    dvr::UString faultName() const override { return toString(faultType); }

    Type faultType = NoFault;
};

// The Detail of a SOAP fault that carries one base fault (none when it was read: a received detail is
// not turned back into a fault).
class WSDetail : public SOAPDetail {
public:
    explicit WSDetail(std::unique_ptr<WSBaseFault> fault = {}) : baseFault(std::move(fault)) {}
    ~WSDetail() override;

    // The base fault under the Detail element; nothing without one.
    void addXml(_xmlNode* detailElement) const override;
    void parse(_xmlNode* detailElement) override;
    XMLNamespaceURIs namespaces() const override;
    bool isValid() const override { return true; }

    std::unique_ptr<WSBaseFault> baseFault;
};
