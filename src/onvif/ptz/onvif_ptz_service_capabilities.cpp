// The PTZ service's GetServiceCapabilities payload and its response body.
#include "onvif/ptz/onvif_ptz_service_capabilities.h"

#include "onvif/service/onvif_namespaces.h"
#include "onvif/service/onvif_xml.h"

// Copies the PTZ capabilities, maps their three flags to attributes, and wraps them in the
// service's response. The response body makes or walks the outer element and leaves the
// "Capabilities" element to the base class, while the payload's two hooks deal only with the
// flags. Both hooks must use the same attribute names, or a written flag would not read back.
std::unique_ptr<ONVIFDefaultServiceCapabilities> ONVIFPTZServiceCapabilities::clone() const
{
    return std::make_unique<ONVIFPTZServiceCapabilities>(*this);
}

void ONVIFPTZServiceCapabilities::onAddXml(_xmlNode* capabilities) const
{
    XMLElement::addBoolAttribute(capabilities, "EFlip", eFlip);
    XMLElement::addBoolAttribute(capabilities, "Reverse", reverse);
    XMLElement::addBoolAttribute(capabilities, "GetCompatibleConfigurations", getCompatibleConfigurations);
}

void ONVIFPTZServiceCapabilities::onParseStarted(_xmlNode* capabilities)
{
    // Flags are assigned afresh on each call, not merged: "EFlip" true on one element and absent
    // on the next ends as false.
    eFlip = XMLElement::boolAttributeValue(capabilities, "EFlip");
    reverse = XMLElement::boolAttributeValue(capabilities, "Reverse");
    getCompatibleConfigurations = XMLElement::boolAttributeValue(capabilities, "GetCompatibleConfigurations");
}

void GetPTZServiceCapabilitiesResponseBody::addXml(_xmlNode* parent) const
{
    _xmlNode* response =
        XMLElement::addChild(parent, "GetServiceCapabilitiesResponse", dvr::onvifns::ptz, dvr::UString());
    // The qualified name calls the base's version directly, without virtual dispatch.
    capabilities.ONVIFDefaultServiceCapabilities::addXml(response);
}

void GetPTZServiceCapabilitiesResponseBody::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("Capabilities", child))
            capabilities.ONVIFDefaultServiceCapabilities::parse(child);
    }
}
