// The PTZ vector of the ONVIF PTZ service.
#include "onvif/ptz/onvif_ptz_speed.h"

#include "onvif/service/onvif_namespaces.h"
#include "onvif/service/onvif_xml.h"
#include "tools/string_conversion.h"
#include "xml/xml_element.h"

#include <boost/optional.hpp>

namespace {

// Sets value from the attribute when its whole text is one number in the "C" locale.
void readNumber(_xmlNode* element, char const (&name)[2], double& value)
{
    // The fixed locale keeps the process locale from deciding what a decimal point is. For a field
    // holding 9, "1e-1" sets 0.1, while "0,5" or an absent attribute leaves 9.
    boost::optional<double> const read =
        dvr::tryFromString<double>(XMLElement::attributeValue(element, name), dvr::g_CLocale);
    if (read)
        value = *read;
}

} // namespace

void ONVIFPTZSpeed::addXml(_xmlNode* parent) const
{
    using dvr::onvifns::schema;
    _xmlNode* panTilt = XMLElement::addChild(parent, "PanTilt", schema, dvr::UString());
    // UnknownSpace writes an empty attribute, which reads back as UnknownSpace.
    XMLElement::addAttribute(panTilt, "space", ONVIFPTZSpace::toURI(panTiltSpace));
    // Six significant digits are kept: 0.1234567 is written as 0.123457 and 1234567 as
    // 1.23457e+06, so a value may change slightly when read back.
    XMLElement::addAttribute(panTilt, "y", dvr::onvif::real(panTiltY));
    XMLElement::addAttribute(panTilt, "x", dvr::onvif::real(panTiltX));
    _xmlNode* zoom = XMLElement::addChild(parent, "Zoom", schema, dvr::UString());
    XMLElement::addAttribute(zoom, "space", ONVIFPTZSpace::toURI(zoomSpace));
    XMLElement::addAttribute(zoom, "x", dvr::onvif::real(zoomX));
}

void ONVIFPTZSpeed::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("PanTilt", child)) {
            // Unlike the numbers, the space is always assigned once the element is present. A
            // "PanTilt" without "space" resets it to UnknownSpace, whereas leaving out "PanTilt"
            // keeps the former space.
            panTiltSpace = ONVIFPTZSpace::toType(XMLElement::attributeValue(child, "space"));
            readNumber(child, "y", panTiltY);
            readNumber(child, "x", panTiltX);
        } else if (XMLElement::isElement("Zoom", child)) {
            zoomSpace = ONVIFPTZSpace::toType(XMLElement::attributeValue(child, "space"));
            readNumber(child, "x", zoomX);
        }
    }
}
