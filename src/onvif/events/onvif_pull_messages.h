// The event service's PullMessages request, its answer with the notification messages, and the
// content of the PullMessages fault detail.
#pragma once

#include "onvif/events/onvif_event_service_body.h"
#include "xml/xml_time.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "onvif/notification/ws_notification_message.h"

// The request. Owned by its envelope; one thread.
class PullMessagesBody : public ONVIFEventServiceBody {
public:
    explicit PullMessagesBody(WSEnvelope const* owner = nullptr) : WSElement(owner), WSBody(owner) {}
    ~PullMessagesBody() override;

    // PullMessages with Timeout (a duration, "PT0S" when never set) and MessageLimit.
    void addXml(_xmlNode* parent) const override;
    // Timeout as a duration or a date-time; MessageLimit as strtol reads it (0 without digits).
    void parse(_xmlNode* element) override;

    XMLAbsoluteOrRelativeTimeType timeout{false};
    std::int32_t messageLimit = 0;
};

// The answer: both times, always written, then the notification messages it owns, in order.
class PullMessagesResponseBody : public ONVIFEventServiceBody {
public:
    explicit PullMessagesResponseBody(WSEnvelope const* owner = nullptr) : WSElement(owner), WSBody(owner) {}
    ~PullMessagesResponseBody() override;

    void addXml(_xmlNode* parent) const override;
    // wstop and wsnt, then "tns1" for the ONVIF topic namespace, so that the topics of the messages
    // are written as qualified names ("tns1:VideoSource/MotionAlarm") rather than bare paths.
    void addNamespaces(_xmlNode* envelope) const override;
    // Both times, and one message per NotificationMessage child (its references only), up to the
    // bound of a list.
    void parse(_xmlNode* element) override;
    // Takes over the messages after those already held; null entries are dropped.
    void addMessages(std::vector<std::unique_ptr<WSNotificationMessage>> added);

    XMLAbsoluteOrRelativeTimeType currentTime{true};
    XMLAbsoluteOrRelativeTimeType terminationTime{true};
    std::vector<std::unique_ptr<WSNotificationMessage>> messages;
};

// The PullMessages fault detail's content, written into the element the caller made. Not made by
// any operation of the envelope.
class PullMessagesFaultResponseBody : public ONVIFEventServiceBody {
public:
    explicit PullMessagesFaultResponseBody(WSEnvelope const* owner = nullptr) : WSElement(owner), WSBody(owner) {}
    ~PullMessagesFaultResponseBody() override;

    void addXml(_xmlNode* element) const override;
    void parse(_xmlNode* element) override;

    XMLAbsoluteOrRelativeTimeType maxTimeout{false};
    std::int32_t maxMessageLimit = 0;
};
