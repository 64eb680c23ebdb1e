// The base of the request bodies that carry one token element.
#include "onvif/service/onvif_default_get_body.h"

#include "onvif/service/onvif_xml.h"
#include "xml/xml_element.h"

ONVIFDefaultGetBody::ONVIFDefaultGetBody(dvr::UString const& bodyName, dvr::UString const& bodyNamespace,
                                         dvr::UString const& tokenName, dvr::UString const& token)
    : token(token), bodyName(bodyName), bodyNamespace(bodyNamespace), tokenName(tokenName)
{
}

void ONVIFDefaultGetBody::addXml(_xmlNode* parent) const
{
    _xmlNode* element = XMLElement::addChild(parent, bodyName, bodyNamespace, dvr::UString());
    XMLElement::addChild(element, tokenName, bodyNamespace, token);
}

void ONVIFDefaultGetBody::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement(tokenName, child))
            token = XMLElement::nodeValue(child);
    }
}
