// The video source configuration of the ONVIF schema.
#include "onvif/media/onvif_video_source_configuration.h"

#include "onvif/service/onvif_namespaces.h"
#include "onvif/service/onvif_xml.h"

void ONVIFBounds::addXml(_xmlNode* parent) const
{
    _xmlNode* element = XMLElement::addChild(parent, "Bounds", dvr::onvifns::schema, dvr::UString());
    XMLElement::addAttribute(element, "height", dvr::onvif::decimal(heightA));
    XMLElement::addAttribute(element, "width", dvr::onvif::decimal(widthA));
    XMLElement::addAttribute(element, "x", dvr::onvif::decimal(xA));
    XMLElement::addAttribute(element, "y", dvr::onvif::decimal(yA));
}

void ONVIFBounds::parse(_xmlNode* element)
{
    heightA = XMLElement::intAttributeValue(element, "height");
    widthA = XMLElement::intAttributeValue(element, "width");
    yA = XMLElement::intAttributeValue(element, "y");
    xA = XMLElement::intAttributeValue(element, "x");
}

void ONVIFVideoSourceConfiguration::addXml(_xmlNode* element) const
{
    using dvr::onvifns::schema;
    XMLElement::addAttribute(element, "token", tokenA);
    XMLElement::addChild(element, "Name", schema, name);
    XMLElement::addChild(element, "UseCount", schema, dvr::onvif::decimal(useCount));
    XMLElement::addChild(element, "SourceToken", schema, sourceToken);
    bounds.addXml(element);
}

void ONVIFVideoSourceConfiguration::parse(_xmlNode* element)
{
    tokenA = XMLElement::attributeValue(element, "token");
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("Name", child))
            name = XMLElement::nodeValue(child);
        else if (XMLElement::isElement("UseCount", child))
            useCount = XMLElement::intNodeValue(child);
        else if (XMLElement::isElement("SourceToken", child))
            sourceToken = XMLElement::nodeValue(child);
        else if (XMLElement::isElement("Bounds", child))
            bounds.parse(child);
    }
}
