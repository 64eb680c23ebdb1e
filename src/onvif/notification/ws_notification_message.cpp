// One WS-BaseNotification NotificationMessage.
#include "onvif/notification/ws_notification_message.h"

#include "onvif/notification/ws_not_topic.h"
#include "xml/namespace_names.h"
#include "xml/xml_element.h"

#include <libxml/tree.h>
#include <wx/debug.h>

// Holds one event's references, topic and payload and moves them to and from XML. The setters take
// ownership of raw pointers, and writing appends the children in a fixed order, each only if there
// is something to put in it. Reading fills in just the two references, so it is not the inverse of
// writing.
WSNotificationMessage::Message::~Message() = default;

WSNotificationMessage::WSNotificationMessage(WSEnvelope const* owner) : WSElement(owner), WSBody(owner)
{
}

WSNotificationMessage::~WSNotificationMessage() = default;

WSNotTopic* WSNotificationMessage::setTopic(WSNotTopic* topic)
{
    // Resetting to the pointer already held would delete the object and keep a dangling pointer.
    if (topic != m_topic.get())
        m_topic.reset(topic);
    return topic;
}

WSNotificationMessage::Message* WSNotificationMessage::setMessage(Message* payload)
{
    if (payload != m_message.get())
        m_message.reset(payload);
    return payload;
}

void WSNotificationMessage::addXml(_xmlNode* parent) const
{
    dvr::UString const ns = dvr::xmlns::baseNotification;
    if (!subscriptionReference.address.empty())
        subscriptionReference.addXml(XMLElement::addChild(parent, "SubscriptionReference", ns, dvr::UString()));
    if (m_topic != nullptr)
        m_topic->addXml(XMLElement::addChild(parent, "Topic", ns, dvr::UString()));
    if (!producerReference.address.empty())
        producerReference.addXml(XMLElement::addChild(parent, "ProducerReference", ns, dvr::UString()));
    // Comes last, so the references and topic already stand under parent when the payload is
    // missing.
    wxCHECK_RET(m_message, "a notification message is written without its payload");
    m_message->addXml(XMLElement::addChild(parent, "Message", ns, dvr::UString()));
}

void WSNotificationMessage::parse(_xmlNode* node)
{
    if (node == nullptr)
        return;
    // Other children, Topic and Message among them, are passed over.
    for (_xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (XMLElement::isElement("SubscriptionReference", child))
            subscriptionReference.parse(child);
        else if (XMLElement::isElement("ProducerReference", child))
            producerReference.parse(child);
    }
}
