// The multicast settings of a video encoder configuration.
#include "onvif/media/onvif_multicast.h"

#include "onvif/service/onvif_namespaces.h"
#include "onvif/service/onvif_xml.h"

void ONVIFMulticast::addXml(_xmlNode* parent) const
{
    using dvr::onvifns::schema;
    _xmlNode* element = XMLElement::addChild(parent, "Multicast", schema, dvr::UString());
    address.addXml(XMLElement::addChild(element, "Address", schema, dvr::UString()));
    XMLElement::addChild(element, "Port", schema, dvr::onvif::decimal(port));
    XMLElement::addChild(element, "TTL", schema, dvr::onvif::decimal(ttl));
    XMLElement::addBoolChild(element, "AutoStart", schema, autoStart);
}

void ONVIFMulticast::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("Address", child))
            address.parse(child);
        else if (XMLElement::isElement("Port", child))
            port = XMLElement::intNodeValue(child);
        else if (XMLElement::isElement("TTL", child))
            ttl = XMLElement::intNodeValue(child);
        else if (XMLElement::isElement("AutoStart", child))
            autoStart = XMLElement::boolNodeValue(child);
    }
}
