// The video encoder configuration of the ONVIF schema.
#include "onvif/media/onvif_video_encoder_configuration.h"

#include "onvif/service/onvif_namespaces.h"
#include "onvif/service/onvif_xml.h"

#include <climits>
#include <cstdlib>
#include <string>

void ONVIFVideoEncoderConfiguration::SessionTimeout::set(dvr::UString const& text)
{
    std::string const& bytes = text.getUTF8();
    if (bytes.size() <= 3 || bytes.compare(0, 2, "PT") != 0 || bytes.back() != 'S') {
        seconds = 0;
        return;
    }
    long const value = std::strtol(bytes.substr(2, bytes.size() - 3).c_str(), nullptr, 10);
    seconds = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<std::int32_t>(value);
}

dvr::UString ONVIFVideoEncoderConfiguration::SessionTimeout::toString() const
{
    return dvr::UString("PT") + dvr::onvif::decimal(seconds) + dvr::UString("S");
}

dvr::UString ONVIFVideoEncoderConfiguration::toString(Encoding encoding)
{
    switch (encoding) {
    case JPEG:
        return "JPEG";
    case MPEG4:
        return "MPEG4";
    case H264:
        return "H264";
    case None:
        break;
    }
    return {};
}

ONVIFVideoEncoderConfiguration::Encoding ONVIFVideoEncoderConfiguration::toEncoding(dvr::UString const& text)
{
    for (Encoding const encoding : {JPEG, MPEG4, H264}) {
        if (text == toString(encoding))
            return encoding;
    }
    return None;
}

void ONVIFVideoEncoderConfiguration::addXml(_xmlNode* element) const
{
    using dvr::onvifns::schema;
    XMLElement::addAttribute(element, "token", tokenA);
    XMLElement::addChild(element, "Name", schema, name);
    XMLElement::addChild(element, "UseCount", schema, dvr::onvif::decimal(useCount));
    XMLElement::addChild(element, "Encoding", schema, toString(encoding));
    resolution.addXml(element);
    XMLElement::addChild(element, "Quality", schema, dvr::onvif::real(quality));
    multicast.addXml(element);
    XMLElement::addChild(element, "SessionTimeout", schema, sessionTimeout.toString());
}

void ONVIFVideoEncoderConfiguration::parse(_xmlNode* element)
{
    tokenA = XMLElement::attributeValue(element, "token");
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("Name", child))
            name = XMLElement::nodeValue(child);
        else if (XMLElement::isElement("UseCount", child))
            useCount = XMLElement::intNodeValue(child);
        else if (XMLElement::isElement("Encoding", child))
            encoding = toEncoding(XMLElement::nodeValue(child));
        else if (XMLElement::isElement("Resolution", child))
            resolution.parse(child);
        else if (XMLElement::isElement("Quality", child))
            quality = XMLElement::intNodeValue(child);
        else if (XMLElement::isElement("Multicast", child))
            multicast.parse(child);
        else if (XMLElement::isElement("SessionTimeout", child))
            sessionTimeout.set(XMLElement::nodeValue(child));
    }
}
