// The event service's CreatePullPointSubscription request and answer.
#include "onvif/events/onvif_create_pull_point_subscription.h"

#include "onvif/notification/ws_message_content.h"
#include "onvif/service/onvif_namespaces.h"
#include "onvif/service/onvif_xml.h"

// Turns the CreatePullPointSubscription request and its answer into XML and back. In each body
// addXml creates the wrapping element below the given parent and has the fields write themselves
// into its children, while parse takes the wrapping element and hands matching children to the
// same fields. Children with other names are skipped, and a field whose element is absent keeps
// what it held.
CreatePullPointSubscriptionBody::~CreatePullPointSubscriptionBody() = default;

void CreatePullPointSubscriptionBody::addXml(_xmlNode* parent) const
{
    dvr::UString const wsnt = dvr::xmlns::baseNotification;
    _xmlNode* request =
        XMLElement::addChild(parent, "CreatePullPointSubscription", dvr::onvifns::events, dvr::UString());
    for (auto const& expression : filters) {
        // Each expression gets a Filter of its own, so one Filter read with a topic and a content
        // expression is written as two, and reading those gives the same list. A null entry
        // matches neither cast and leaves an empty Filter, from which parse adds nothing.
        _xmlNode* filter = XMLElement::addChild(request, "Filter", wsnt, dvr::UString());
        if (dynamic_cast<WSTopicExpression const*>(expression.get()) != nullptr)
            expression->addXml(XMLElement::addChild(filter, "TopicExpression", wsnt, dvr::UString()));
        else if (dynamic_cast<WSMessageContent const*>(expression.get()) != nullptr)
            expression->addXml(XMLElement::addChild(filter, "MessageContent", wsnt, dvr::UString()));
    }
    initialTerminationTime.addXml(XMLElement::addChild(request, "InitialTerminationTime", wsnt, dvr::UString()));
}

void CreatePullPointSubscriptionBody::parse(_xmlNode* element)
{
    // Adds to filters without clearing it, so a body parsed twice holds the expressions of both
    // passes.
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("InitialTerminationTime", child)) {
            initialTerminationTime.parse(child);
            continue;
        }
        if (!XMLElement::isElement("Filter", child))
            continue;
        for (_xmlNode* entry : dvr::onvif::children(child)) {
            std::unique_ptr<WSExpression> expression;
            if (XMLElement::isElement("TopicExpression", entry))
                expression = std::make_unique<WSTopicExpression>();
            else if (XMLElement::isElement("MessageContent", entry))
                expression = std::make_unique<WSMessageContent>();
            // An entry of another name leaves expression null. Once the list is full further
            // expressions are dropped, but the loops go on, so an InitialTerminationTime after
            // them is still read.
            if (expression == nullptr || !dvr::onvif::hasRoom(filters))
                continue;
            expression->parse(entry);
            filters.push_back(std::move(expression));
        }
    }
}

CreatePullPointSubscriptionResponseBody::~CreatePullPointSubscriptionResponseBody() = default;

void CreatePullPointSubscriptionResponseBody::addXml(_xmlNode* parent) const
{
    dvr::UString const wsnt = dvr::xmlns::baseNotification;
    _xmlNode* response =
        XMLElement::addChild(parent, "CreatePullPointSubscriptionResponse", dvr::onvifns::events, dvr::UString());
    // The reference is written in the events namespace, the two times after it in the base
    // notification one.
    subscriptionReference.addXml(
        XMLElement::addChild(response, "SubscriptionReference", dvr::onvifns::events, dvr::UString()));
    currentTime.addXml(XMLElement::addChild(response, "CurrentTime", wsnt, dvr::UString()));
    terminationTime.addXml(XMLElement::addChild(response, "TerminationTime", wsnt, dvr::UString()));
}

void CreatePullPointSubscriptionResponseBody::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("SubscriptionReference", child))
            subscriptionReference.parse(child);
        else if (XMLElement::isElement("CurrentTime", child))
            currentTime.parse(child);
        else if (XMLElement::isElement("TerminationTime", child))
            terminationTime.parse(child);
    }
}
