// Subscription filter expressions.
#include "onvif/notification/ws_expression.h"

#include "onvif/notification/ws_message_content.h"
#include "onvif/notification/ws_topic_expression_dialect.h"
#include "xml/xml_element.h"

// Carries a filter expression between XML and memory. Reading turns the Dialect URI into a dialect
// object through the virtual toDialect, so each expression class decides which URIs it knows, and
// writing turns the object back into its URI. A list of mixed expressions is sorted out by class
// at run time.
WSExpression::~WSExpression() = default;

void WSExpression::addXml(_xmlNode* element) const
{
    if (dialectA != nullptr)
        XMLElement::addAttribute(element, "Dialect", dialectA->uri());
    XMLElement::setNodeValue(element, value);
}

void WSExpression::parse(_xmlNode* element)
{
    // An unknown URI leaves no dialect, so addXml does not write it back.
    dialectA = toDialect(XMLElement::attributeValue(element, "Dialect"));
    value = XMLElement::nodeValue(element);
    namespaceBindings = XMLElement::namespaces(element);
}

WSTopicExpression::~WSTopicExpression() = default;

std::unique_ptr<WSDialect> WSTopicExpression::toDialect(dvr::UString const& dialectUri) const
{
    return WSTopicExpressionDialect::topicExpressionDialect(dialectUri);
}

WSTopicExpressionDialect* WSTopicExpression::dialect() const
{
    return dynamic_cast<WSTopicExpressionDialect*>(dialectA.get());
}

namespace {

template <typename Kind> std::vector<Kind*> select(WSExpressions const& list)
{
    std::vector<Kind*> selected;
    for (auto const& expression : list) {
        // The cast yields null for a null entry as well as for another class, so both drop out
        // here.
        if (auto* kind = dynamic_cast<Kind*>(expression.get()))
            selected.push_back(kind);
    }
    return selected;
}

} // namespace

std::vector<WSTopicExpression*> WSExpressions::topicExpressions() const
{
    return select<WSTopicExpression>(*this);
}

std::vector<WSMessageContent*> WSExpressions::messageFilters() const
{
    return select<WSMessageContent>(*this);
}
