// The PTZ configuration of the ONVIF schema.
#include "onvif/ptz/onvif_ptz_configuration.h"

#include "onvif/service/onvif_namespaces.h"
#include "onvif/service/onvif_xml.h"
#include "xml/xml_element.h"

namespace {

// The default spaces in the order they are written, with the element each is written as.
struct SpaceMember {
    char const* element;
    ONVIFPTZSpace::Type ONVIFPTZConfiguration::*member;
};

constexpr SpaceMember spaceMembers[] = {
    {"DefaultAbsolutePantTiltPositionSpace", &ONVIFPTZConfiguration::defaultAbsolutePanTiltPositionSpace},
    {"DefaultRelativePanTiltTranslationSpace", &ONVIFPTZConfiguration::defaultRelativePanTiltTranslationSpace},
    {"DefaultContinuousPanTiltVelocitySpace", &ONVIFPTZConfiguration::defaultContinuousPanTiltVelocitySpace},
    {"DefaultPanTiltSpeedSpace", &ONVIFPTZConfiguration::defaultPanTiltSpeedSpace},
    {"DefaultAbsoluteZoomPositionSpace", &ONVIFPTZConfiguration::defaultAbsoluteZoomPositionSpace},
    {"DefaultRelativeZoomTranslationSpace", &ONVIFPTZConfiguration::defaultRelativeZoomTranslationSpace},
    {"DefaultContinuousZoomVelocitySpace", &ONVIFPTZConfiguration::defaultContinuousZoomVelocitySpace},
};

// The "Range" child of a limits element into range; nothing without one.
void readLimits(_xmlNode* limits, ONVIFRange& range)
{
    for (_xmlNode* child : dvr::onvif::children(limits)) {
        if (XMLElement::isElement("Range", child))
            range.parse(child);
    }
}

} // namespace

void ONVIFPTZConfiguration::addXml(_xmlNode* element) const
{
    using dvr::onvifns::schema;
    XMLElement::addAttribute(element, "token", tokenA);
    XMLElement::addChild(element, "Name", schema, name);
    XMLElement::addChild(element, "UseCount", schema, dvr::onvif::decimal(useCount));
    XMLElement::addChild(element, "NodeToken", schema, nodeToken);
    for (SpaceMember const& space : spaceMembers) {
        ONVIFPTZSpace::Type const type = this->*space.member;
        if (type != ONVIFPTZSpace::UnknownSpace)
            XMLElement::addChild(element, dvr::UString::fromASCII(space.element), schema, ONVIFPTZSpace::toURI(type));
    }
    defaultPTZSpeed.addXml(XMLElement::addChild(element, "DefaultPTZSpeed", schema, dvr::UString()));
    XMLElement::addDurationChild(element, "DefaultPTZTimeout", schema, defaultPTZTimeout);
    panTiltLimits.addXml(XMLElement::addChild(element, "PanTiltLimits", schema, dvr::UString()));
    zoomLimits.addXml(XMLElement::addChild(element, "ZoomLimits", schema, dvr::UString()));
}

void ONVIFPTZConfiguration::parse(_xmlNode* element)
{
    tokenA = XMLElement::attributeValue(element, "token");
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("Name", child)) {
            name = XMLElement::nodeValue(child);
        } else if (XMLElement::isElement("UseCount", child)) {
            useCount = XMLElement::intNodeValue(child);
        } else if (XMLElement::isElement("NodeToken", child)) {
            nodeToken = XMLElement::nodeValue(child);
        } else if (XMLElement::isElement("DefaultAbsolutePanTiltPositionSpace", child)) {
            defaultAbsolutePanTiltPositionSpace = ONVIFPTZSpace::toType(XMLElement::nodeValue(child));
        } else if (XMLElement::isElement("DefaultPTZSpeed", child)) {
            defaultPTZSpeed.parse(child);
        } else if (XMLElement::isElement("DefaultPTZTimeout", child)) {
            defaultPTZTimeout = XMLElement::durationNodeValue(child);
        } else if (XMLElement::isElement("PanTiltLimits", child)) {
            readLimits(child, panTiltLimits);
        } else if (XMLElement::isElement("ZoomLimits", child)) {
            readLimits(child, zoomLimits);
        } else {
            for (SpaceMember const& space : spaceMembers) {
                if (XMLElement::isElement(dvr::UString::fromASCII(space.element), child)) {
                    this->*space.member = ONVIFPTZSpace::toType(XMLElement::nodeValue(child));
                    break;
                }
            }
        }
    }
}

void GetConfigurationsResponseBody::addXml(_xmlNode* parent) const
{
    _xmlNode* response = XMLElement::addChild(parent, "GetConfigurationsResponse", dvr::onvifns::ptz, dvr::UString());
    for (ONVIFPTZConfiguration const& configuration : ptzConfigurations)
        configuration.addXml(XMLElement::addChild(response, "PTZConfiguration", dvr::onvifns::ptz, dvr::UString()));
}

void GetConfigurationsResponseBody::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (!XMLElement::isElement("PTZConfiguration", child) || !dvr::onvif::hasRoom(ptzConfigurations))
            continue;
        ONVIFPTZConfiguration configuration;
        configuration.parse(child);
        ptzConfigurations.push_back(std::move(configuration));
    }
}
