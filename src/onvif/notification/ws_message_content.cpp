// Message-content filters.
#include "onvif/notification/ws_message_content.h"

#include "xml/xml_element.h"

#include <libxml/tree.h>

// Decides whether an event payload passes an XPath filter. The factory picks the dialect by exact
// URI; matching writes the payload into a temporary document under the filter's own prefixes and
// evaluates the expression there. The item-filter dialect inherits that matching and differs in
// its URI.
std::unique_ptr<WSMessageContentDialect> WSMessageContentDialect::messageContentDialect(dvr::UString const& dialectUri)
{
    if (dialectUri == WSMessageContentXPathDialect::dialectUri)
        return std::make_unique<WSMessageContentXPathDialect>();
    if (dialectUri == ONVIFMessageContentItemDialect::dialectUri)
        return std::make_unique<ONVIFMessageContentItemDialect>();
    return nullptr;
}

bool WSMessageContentXPathDialect::matches(WSNotificationMessage::Message const* payload,
                                           dvr::UString const& expression, XMLNamespaces const& bindings) const
{
    if (payload == nullptr)
        return false;
    _xmlNode* root = XMLElement::newNode("AAABBBCCCCDDD");
    _xmlDoc* document = XMLElement::toDoc(root);
    std::vector<XMLNamespace> declared;
    for (dvr::UString const& uri : payload->namespaces()) {
        dvr::UString const prefix = bindings.prefix(uri);
        // A namespace for which the filter gives no prefix is left out of both the root and the
        // list handed to XPath.
        if (prefix.empty())
            continue;
        if (XMLElement::addNamespace(root, uri, prefix, true) != nullptr)
            declared.push_back({prefix, uri});
    }
    payload->addXml(root);
    bool const result = XMLElement::xpathBooleanMatch(expression, document, declared);
    // The result is a plain bool, so the document, with the root and payload in it, can go before
    // returning.
    xmlFreeDoc(document);
    return result;
}

WSMessageContent::~WSMessageContent() = default;

std::unique_ptr<WSDialect> WSMessageContent::toDialect(dvr::UString const& dialectUri) const
{
    return WSMessageContentDialect::messageContentDialect(dialectUri);
}

WSMessageContentDialect* WSMessageContent::dialect() const
{
    return dynamic_cast<WSMessageContentDialect*>(dialectA.get());
}
