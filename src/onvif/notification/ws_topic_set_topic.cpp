// A node of a WS-Topics topic set tree.
#include "onvif/notification/ws_topic_set_topic.h"

#include "xml/namespace_names.h"
#include "xml/xml_element.h"

// WSElement is a virtual base, so this constructor has to initialise it itself, with the same
// envelope as WSBody. The parent is read only when owner is null and a parent was given.
WSTopicSetTopic::WSTopicSetTopic(dvr::UString topicName, bool isPathOnly, WSTopicSetTopic* parentTopic,
                                 WSEnvelope const* owner)
    : WSElement(owner == nullptr && parentTopic != nullptr ? parentTopic->envelope : owner),
      WSBody(owner == nullptr && parentTopic != nullptr ? parentTopic->envelope : owner), parent(parentTopic),
      name(std::move(topicName)), pathOnly(isPathOnly)
{
}

WSTopicSetTopic::~WSTopicSetTopic()
{
    // Each delete runs this destructor for the child in turn, so the subtree goes with it. A child
    // deleted elsewhere while still listed would be deleted twice.
    for (WSTopicSetTopic* child : children)
        delete child;
}

WSTopicSetTopic* WSTopicSetTopic::exampleTopicSetTopic(dvr::UString const& nameSpaceUri, WSEnvelope const* owner)
{
    auto* crossed = new WSTopicSetTopic("Crossed", false, nullptr, nullptr);
    auto* lineDetector = new WSTopicSetTopic("LineDetector", true, nullptr, nullptr);
    lineDetector->add(crossed);
    auto* ruleEngine = new WSTopicSetTopic("RuleEngine", true, nullptr, owner);
    ruleEngine->add(lineDetector);
    ruleEngine->ownNameSpace = nameSpaceUri;
    return ruleEngine;
}

void WSTopicSetTopic::add(WSTopicSetTopic* child)
{
    // Both directions must be linked: nameSpace climbs through parent, while addXml and the
    // destructor go down through children.
    child->parent = this;
    children.push_back(child);
}

dvr::UString WSTopicSetTopic::nameSpace() const
{
    // For Crossed in the example tree the walk passes two empty namespaces and returns
    // RuleEngine's.
    for (WSTopicSetTopic const* node = this; node != nullptr; node = node->parent) {
        if (!node->ownNameSpace.empty())
            return node->ownNameSpace;
    }
    return {};
}

void WSTopicSetTopic::addXml(_xmlNode* parentElement) const
{
    _xmlNode* element = XMLElement::addChild(parentElement, name, nameSpace(), dvr::UString());
    if (!pathOnly)
        XMLElement::addBoolAttribute(element, "topic", true, dvr::xmlns::topics);
    // Runs before the children, so elements an override appends come ahead of theirs.
    onTopicAdded(element);
    for (WSTopicSetTopic const* child : children)
        child->addXml(element);
}

void WSTopicSetTopic::parse(_xmlNode*)
{
}

void WSTopicSetTopic::onTopicAdded(_xmlNode*) const
{
}
