// An IP address of the ONVIF schema.
#include "onvif/service/onvif_ip_address.h"

#include "onvif/service/onvif_namespaces.h"
#include "onvif/service/onvif_xml.h"

// Converts an IP address value to and from the child elements of an ONVIF message part. Writing
// puts out the family's exact word and picks the address element's name by the same family.
// Reading takes the family from the Type child alone, so an address element without one sets the
// text and leaves the type as it was.
dvr::UString ONVIFIPAddress::toString(Type type)
{
    switch (type) {
    case IPv4:
        return "IPv4";
    case IPv6:
        return "IPv6";
    case NoType:
        break;
    }
    return {};
}

ONVIFIPAddress::Type ONVIFIPAddress::toType(dvr::UString const& text)
{
    if (text == "IPv4")
        return IPv4;
    if (text == "IPv6")
        return IPv6;
    return NoType;
}

void ONVIFIPAddress::addXml(_xmlNode* element) const
{
    // Tested before anything is added, so an unknown family leaves no half-written entry behind.
    if (type != IPv4 && type != IPv6)
        return;
    XMLElement::addChild(element, "Type", dvr::onvifns::schema, toString(type));
    dvr::UString const name = type == IPv4 ? dvr::UString("IPv4Address") : dvr::UString("IPv6Address");
    XMLElement::addChild(element, name, dvr::onvifns::schema, address);
}

void ONVIFIPAddress::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("Type", child))
            type = toType(XMLElement::nodeValue(child));
        else if (XMLElement::isElement("IPv4Address", child) || XMLElement::isElement("IPv6Address", child))
            address = XMLElement::nodeValue(child);
    }
}
