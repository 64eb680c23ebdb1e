// The PTZ configuration of the ONVIF schema.
#include "onvif/ptz/onvif_ptz_configuration.h"

#include "onvif/service/onvif_namespaces.h"
#include "onvif/service/onvif_xml.h"

void ONVIFPTZConfiguration::addXml(_xmlNode* element) const
{
    using dvr::onvifns::schema;
    XMLElement::addAttribute(element, "token", tokenA);
    XMLElement::addChild(element, "Name", schema, name);
    XMLElement::addChild(element, "UseCount", schema, dvr::onvif::decimal(useCount));
    XMLElement::addChild(element, "NodeToken", schema, nodeToken);
}

void ONVIFPTZConfiguration::parse(_xmlNode* element)
{
    tokenA = XMLElement::attributeValue(element, "token");
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("Name", child))
            name = XMLElement::nodeValue(child);
        else if (XMLElement::isElement("UseCount", child))
            useCount = XMLElement::intNodeValue(child);
        else if (XMLElement::isElement("NodeToken", child))
            nodeToken = XMLElement::nodeValue(child);
    }
}
