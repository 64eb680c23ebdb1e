// A WS-Topics topic namespace document.
#include "onvif/notification/ws_topic_namespace.h"

#include "onvif/service/onvif_xml.h"
#include "xml/namespace_names.h"
#include "xml/xml_element.h"

namespace {

// Recurses together with WSTopTopic::addXml, which calls back here for its own children, so
// elements nest as the lists do and keep their order. A topic with an empty list ends the
// recursion.
void addTopics(_xmlNode* element, std::vector<WSTopTopic> const& topics)
{
    for (WSTopTopic const& topic : topics)
        topic.addXml(XMLElement::addChild(element, "Topic", dvr::xmlns::topics, dvr::UString()));
}

} // namespace

void WSTopTopic::addXml(_xmlNode* topicElement) const
{
    XMLElement::addAttribute(topicElement, "name", name);
    XMLElement::addAttribute(topicElement, "messageTypes", messageTypes);
    addTopics(topicElement, topics);
}

void WSTopTopic::parse(_xmlNode* topicElement)
{
    parse(topicElement, 1);
}

void WSTopTopic::parse(_xmlNode* topicElement, int depth)
{
    name = XMLElement::attributeValue(topicElement, "name");
    messageTypes = XMLElement::attributeValue(topicElement, "messageTypes");
    // A topic at depth 32 still gets its name and message types, which are read above; only its
    // children are left out.
    if (depth >= maxDepth)
        return;
    for (_xmlNode* child : dvr::onvif::children(topicElement)) {
        // A full list makes the remaining children be skipped one by one instead of failing the
        // parse.
        if (!XMLElement::isElement("Topic", child) || !dvr::onvif::hasRoom(topics))
            continue;
        WSTopTopic topic;
        topic.parse(child, depth + 1);
        topics.push_back(std::move(topic));
    }
}

void WSTopicNamespace::addXml(_xmlNode* element) const
{
    XMLElement::addAttribute(element, "name", name);
    XMLElement::addAttribute(element, "targetNamespace", targetNamespace);
    addTopics(element, topics);
}

void WSTopicNamespace::parse(_xmlNode* element)
{
    name = XMLElement::attributeValue(element, "name");
    targetNamespace = XMLElement::attributeValue(element, "targetNamespace");
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (!XMLElement::isElement("Topic", child) || !dvr::onvif::hasRoom(topics))
            continue;
        WSTopTopic topic;
        // Starts at 1 like the public WSTopTopic::parse, so both ways in read equally deep.
        topic.parse(child, 1);
        topics.push_back(std::move(topic));
    }
}
