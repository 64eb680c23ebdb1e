// One WS-BaseNotification NotificationMessage: the references, the topic and the payload of an event.
#pragma once

#include "xml/ws_base_notification_body.h"
#include "xml/ws_endpoint_reference.h"

#include <memory>

class WSNotTopic;

// Owns its topic and payload (the topic only points at its topic set node, which must outlive it).
// Built and written by the thread that answers the request; one thread at a time.
class WSNotificationMessage : public WSBaseNotificationBody {
public:
    // The payload of a notification. Its operations are those of an XML-bound object, declared here
    // so that a payload class that is also a message body overrides both with one function each.
    class Message {
    public:
        virtual ~Message();
        // Appends the payload's own element under parent.
        virtual void addXml(_xmlNode* parent) const = 0;
        virtual void parse(_xmlNode* node) = 0;
        // The namespace URIs of the elements addXml writes.
        virtual XMLNamespaceURIs namespaces() const = 0;
    };

    explicit WSNotificationMessage(WSEnvelope const* owner);
    WSNotificationMessage(WSNotificationMessage const&) = delete;
    WSNotificationMessage& operator=(WSNotificationMessage const&) = delete;
    ~WSNotificationMessage() override;

    // Takes over the topic, deleting the one held unless it is the same; null clears it.
    WSNotTopic* setTopic(WSNotTopic* topic);
    // Takes over the payload the same way.
    Message* setMessage(Message* payload);
    WSNotTopic* topic() const { return m_topic.get(); }
    Message* message() const { return m_message.get(); }

    // Under the NotificationMessage element: SubscriptionReference (when it has an address), Topic
    // (when held), ProducerReference (when it has an address) and Message. Without a payload the
    // Message element is left out and the broken expectation reported.
    void addXml(_xmlNode* parent) const override;
    // Reads the two references only: a parsed notification holds no topic and no payload.
    void parse(_xmlNode* node) override;

    WSEndpointReference subscriptionReference;
    WSEndpointReference producerReference;

private:
    std::unique_ptr<WSNotTopic> m_topic;
    std::unique_ptr<Message> m_message;
};
