// The base of every WS message body.
#include "xml/ws_body.h"

void WSBody::addXml(_xmlNode* parent) const
{
    XMLElement::addChild(parent, elementName(), WSActionHeader::nameSpace(action), dvr::UString());
}

void WSBody::parse(_xmlNode*) {}

void WSBody::addNamespaces(_xmlNode*) const {}

dvr::UString WSBody::elementName() const
{
    return WSActionHeader::elementName(action);
}
