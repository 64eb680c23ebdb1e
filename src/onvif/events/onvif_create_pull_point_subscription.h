// The event service's CreatePullPointSubscription request and answer.
#pragma once

#include "onvif/events/onvif_event_service_body.h"
#include "onvif/notification/ws_expression.h"
#include "xml/ws_endpoint_reference.h"
#include "xml/xml_time.h"

// The request: the subscription's filter expressions (owned, at most a list's bound of them) and
// its initial termination time (relative zero when absent). Owned by its envelope; one thread.
class CreatePullPointSubscriptionBody : public ONVIFEventServiceBody {
public:
    explicit CreatePullPointSubscriptionBody(WSEnvelope const* owner = nullptr) : WSElement(owner), WSBody(owner) {}
    ~CreatePullPointSubscriptionBody() override;

    // One Filter per expression holding its TopicExpression or MessageContent (empty for a null
    // entry), then InitialTerminationTime, always.
    void addXml(_xmlNode* parent) const override;
    // The TopicExpression and MessageContent children of every Filter, in document order, and each
    // InitialTerminationTime read over the last. Nothing is checked: the front-end judges the result.
    void parse(_xmlNode* element) override;

    WSExpressions filters;
    XMLAbsoluteOrRelativeTimeType initialTerminationTime{false};
};

// The answer: the subscription's address, the current time and its termination time, each written.
class CreatePullPointSubscriptionResponseBody : public ONVIFEventServiceBody {
public:
    explicit CreatePullPointSubscriptionResponseBody(WSEnvelope const* owner = nullptr)
        : WSElement(owner), WSBody(owner)
    {
    }
    ~CreatePullPointSubscriptionResponseBody() override;

    void addXml(_xmlNode* parent) const override;
    void parse(_xmlNode* element) override;

    WSEndpointReference subscriptionReference;
    XMLAbsoluteOrRelativeTimeType currentTime{true};
    XMLAbsoluteOrRelativeTimeType terminationTime{true};
};
