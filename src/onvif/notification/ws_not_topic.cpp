// The Topic of a notification message.
#include "onvif/notification/ws_not_topic.h"

#include "onvif/notification/ws_topic_expression_dialect.h"
#include "xml/xml_element.h"

// Writes a topic as text with its Dialect, rendering a held node afresh for each element it goes
// into, since the prefix depends on that place.
WSNotTopic::WSNotTopic(WSTopicSetTopic const* node, WSEnvelope const* owner)
    : WSElement(owner), WSBody(owner), topic(node), dialect(std::make_unique<WSConcreteDialect>())
{
}

WSNotTopic::~WSNotTopic() = default;

void WSNotTopic::addXml(_xmlNode* element) const
{
    // Parsing leaves the node untouched, so a node still held wins over the text just read as long
    // as the dialect is known.
    dvr::UString const text =
        topic != nullptr && dialect != nullptr ? dialect->topicExpression(topic, element) : expression;
    XMLElement::setNodeValue(element, text);
    if (dialect != nullptr)
        XMLElement::addAttribute(element, "Dialect", dialect->uri());
}

void WSNotTopic::parse(_xmlNode* element)
{
    expression = XMLElement::nodeValue(element);
    dialect = WSTopicExpressionDialect::topicExpressionDialect(XMLElement::attributeValue(element, "Dialect"));
}
