// A media address of the ONVIF schema.
#include "onvif/media/onvif_media_uri.h"

#include "onvif/service/onvif_namespaces.h"
#include "onvif/service/onvif_xml.h"

void ONVIFMediaUri::addXml(_xmlNode* parent) const
{
    using dvr::onvifns::schema;
    _xmlNode* element = XMLElement::addChild(parent, "MediaUri", dvr::onvifns::media, dvr::UString());
    XMLElement::addChild(element, "Uri", schema, uri);
    XMLElement::addBoolChild(element, "InvalidAfterConnect", schema, invalidAfterConnect);
    XMLElement::addBoolChild(element, "InvalidAfterReboot", schema, invalidAfterReboot);
    XMLElement::addDurationChild(element, "Timeout", schema, timeout);
}

void ONVIFMediaUri::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("Uri", child))
            uri = XMLElement::nodeValue(child);
        else if (XMLElement::isElement("InvalidAfterConnect", child))
            invalidAfterConnect = XMLElement::boolNodeValue(child);
        else if (XMLElement::isElement("InvalidAfterReboot", child))
            invalidAfterReboot = XMLElement::boolNodeValue(child);
        else if (XMLElement::isElement("Timeout", child))
            timeout = XMLElement::durationNodeValue(child);
    }
}
