// The WS-Addressing headers carried as plain text.
#include "xml/ws_addressing_headers.h"

#include <libxml/tree.h>

// Writes and reads addressing headers that consist of text. WSTextHeader leaves just the element
// name to its subclasses, while WSReplyToHeader nests its text in an Address child.
void WSTextHeader::addXml(_xmlNode* parent) const
{
    XMLElement::addChild(parent, dvr::UString::fromUTF8(elementName()), addressingNamespace(), value);
}

void WSTextHeader::parse(_xmlNode* node)
{
    value = XMLElement::nodeValue(node);
}

void WSReplyToHeader::addXml(_xmlNode* parent) const
{
    xmlNode* replyTo = XMLElement::addChild(parent, "ReplyTo", addressingNamespace(), dvr::UString());
    XMLElement::addChild(replyTo, "Address", addressingNamespace(), address);
}

void WSReplyToHeader::parse(_xmlNode* node)
{
    if (node == nullptr)
        return;
    // Without an Address child the earlier address is kept.
    for (xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (XMLElement::isElement("Address", child))
            address = XMLElement::nodeValue(child);
    }
}
