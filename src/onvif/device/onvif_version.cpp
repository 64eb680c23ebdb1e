// A version number pair of the ONVIF schema.
#include "onvif/device/onvif_version.h"

#include "onvif/service/onvif_namespaces.h"
#include "onvif/service/onvif_xml.h"

#include <climits>
#include <cstdlib>
#include <string>

namespace {

int readInt(std::string const& text)
{
    long const value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

} // namespace

void ONVIFVersion::addXml(_xmlNode* element) const
{
    XMLElement::addChild(element, "Major", dvr::onvifns::schema, dvr::onvif::decimal(major));
    XMLElement::addChild(element, "Minor", dvr::onvifns::schema, dvr::onvif::twoDigits(minor));
}

void ONVIFVersion::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("Major", child)) {
            major = XMLElement::intNodeValue(child);
        } else if (XMLElement::isElement("Minor", child)) {
            std::string text = XMLElement::nodeValue(child).getUTF8();
            // The writer pads to two digits; the one zero it may add is not part of the number.
            if (!text.empty() && text[0] == '0')
                text.erase(0, 1);
            minor = readInt(text);
        }
    }
}
