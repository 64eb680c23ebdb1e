// The event service's PullMessages request, answer and fault detail.
#include "onvif/events/onvif_pull_messages.h"

#include "onvif/notification/ws_notification_message.h"
#include "onvif/service/onvif_namespaces.h"
#include "onvif/service/onvif_xml.h"

// Carries a PullMessages exchange: the request's timeout and message limit, the answer's two times
// and notifications, and the limits reported in a fault. For an answer, addMessages takes over the
// notifications, addNamespaces prepares the envelope, and addXml lets each notification fill its
// own element. The request and answer add their own outer element, whereas the fault content goes
// straight into the element it is given.
PullMessagesBody::~PullMessagesBody() = default;

void PullMessagesBody::addXml(_xmlNode* parent) const
{
    _xmlNode* request = XMLElement::addChild(parent, "PullMessages", dvr::onvifns::events, dvr::UString());
    // The inner call creates the element first, and the timeout then writes its value into it.
    timeout.addXml(XMLElement::addChild(request, "Timeout", dvr::onvifns::events, dvr::UString()));
    XMLElement::addChild(request, "MessageLimit", dvr::onvifns::events, dvr::onvif::decimal(messageLimit));
}

// A missing child leaves its field as it was. The limit is not range-checked here: "-5" is stored
// as -5, so code that turns it into an unsigned count has to check the sign first.
void PullMessagesBody::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("Timeout", child))
            timeout.parse(child);
        else if (XMLElement::isElement("MessageLimit", child))
            messageLimit = XMLElement::intNodeValue(child);
    }
}

PullMessagesResponseBody::~PullMessagesResponseBody() = default;

void PullMessagesResponseBody::addXml(_xmlNode* parent) const
{
    _xmlNode* response = XMLElement::addChild(parent, "PullMessagesResponse", dvr::onvifns::events, dvr::UString());
    currentTime.addXml(XMLElement::addChild(response, "CurrentTime", dvr::onvifns::events, dvr::UString()));
    terminationTime.addXml(XMLElement::addChild(response, "TerminationTime", dvr::onvifns::events, dvr::UString()));
    // Each notification gets its own element in the WS-BaseNotification namespace and writes only
    // the content. The entries are used without a null test, which relies on addMessages and parse
    // storing none.
    for (auto const& message : messages)
        message->addXml(
            XMLElement::addChild(response, "NotificationMessage", dvr::xmlns::baseNotification, dvr::UString()));
}

void PullMessagesResponseBody::addNamespaces(_xmlNode* envelope) const
{
    ONVIFEventServiceBody::addNamespaces(envelope);
    // The prefix has to be on the envelope before the messages are written, because their topics
    // take the prefix in scope.
    XMLElement::addNamespace(envelope, dvr::xmlns::onvifTopics, "tns1", false);
}

void PullMessagesResponseBody::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        // The bound is part of the last condition below, so once the list is full further
        // notifications are ignored but the times are still read.
        if (XMLElement::isElement("CurrentTime", child))
            currentTime.parse(child);
        else if (XMLElement::isElement("TerminationTime", child))
            terminationTime.parse(child);
        else if (XMLElement::isElement("NotificationMessage", child) && dvr::onvif::hasRoom(messages)) {
            auto message = std::make_unique<WSNotificationMessage>(envelope);
            message->parse(child);
            messages.push_back(std::move(message));
        }
    }
}

// Applies no bound of its own, unlike parse; the caller decides how many to pass. The vector is
// taken by value, so callers must move theirs in.
void PullMessagesResponseBody::addMessages(std::vector<std::unique_ptr<WSNotificationMessage>> added)
{
    for (auto& message : added) {
        if (message != nullptr)
            messages.push_back(std::move(message));
    }
}

PullMessagesFaultResponseBody::~PullMessagesFaultResponseBody() = default;

// Writes no wrapper: both children go directly under the given element, and parse expects that
// same element.
void PullMessagesFaultResponseBody::addXml(_xmlNode* element) const
{
    maxTimeout.addXml(XMLElement::addChild(element, "MaxTimeout", dvr::onvifns::events, dvr::UString()));
    XMLElement::addChild(element, "MaxMessageLimit", dvr::onvifns::events, dvr::onvif::decimal(maxMessageLimit));
}

void PullMessagesFaultResponseBody::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("MaxTimeout", child))
            maxTimeout.parse(child);
        else if (XMLElement::isElement("MaxMessageLimit", child))
            maxMessageLimit = XMLElement::intNodeValue(child);
    }
}
