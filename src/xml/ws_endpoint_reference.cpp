// A WS-Addressing endpoint reference.
#include "xml/ws_endpoint_reference.h"

#include "xml/xml_element.h"

#include <libxml/tree.h>

WSEndpointReference::~WSEndpointReference() = default;

void WSEndpointReference::addXml(_xmlNode* parent) const
{
    XMLElement::addChild(parent, "Address", addressingNamespace(), address);
}

void WSEndpointReference::parse(_xmlNode* node)
{
    if (node == nullptr)
        return;
    for (_xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (XMLElement::isElement("Address", child))
            address = XMLElement::nodeValue(child);
        else if (XMLElement::isElement("ReferenceParameters", child))
            referenceParameters = XMLElement::nodeValue(child);
        else if (XMLElement::isElement("Metadata", child))
            metadata = XMLElement::nodeValue(child);
    }
}
