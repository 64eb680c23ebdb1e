// The presets of the ONVIF PTZ service.
#include "onvif/ptz/onvif_ptz_preset.h"

#include "onvif/service/onvif_namespaces.h"
#include "onvif/service/onvif_xml.h"
#include "xml/xml_element.h"

#include <utility>

// Turns preset messages into XML and back. Each addXml makes its own element under the given
// parent, while each parse receives the message's element itself and picks out children by name,
// so their order does not matter. The answer passes each "Preset" to a preset value, which passes
// "PTZPosition" on to the vector class; "Speed" in the goto request goes the same way. Fields
// without a matching child keep what they held.
void ONVIFPTZPreset::addXml(_xmlNode* parent) const
{
    using dvr::onvifns::schema;
    _xmlNode* element = XMLElement::addChild(parent, "Preset", dvr::onvifns::ptz, dvr::UString());
    XMLElement::addAttribute(element, "token", tokenA);
    XMLElement::addChild(element, "Name", schema, name);
    // The vector writes only "PanTilt" and "Zoom", so the element that surrounds them has to be
    // made here.
    ptzPosition.addXml(XMLElement::addChild(element, "PTZPosition", schema, dvr::UString()));
}

void ONVIFPTZPreset::parse(_xmlNode* element)
{
    tokenA = XMLElement::attributeValue(element, "token");
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("Name", child))
            name = XMLElement::nodeValue(child);
        else if (XMLElement::isElement("PTZPosition", child))
            ptzPosition.parse(child);
    }
}

// The request needs only names: the base is given the request element, its namespace, the child
// that carries the token and an initially empty token.
GetPresetsBody::GetPresetsBody() : ONVIFDefaultGetBody("GetPresets", dvr::onvifns::ptz, "ProfileToken", dvr::UString())
{
}

void GetPresetsResponseBody::addXml(_xmlNode* parent) const
{
    _xmlNode* element = XMLElement::addChild(parent, "GetPresetsResponse", dvr::onvifns::ptz, dvr::UString());
    for (ONVIFPTZPreset const& preset : presets)
        preset.addXml(element);
}

void GetPresetsResponseBody::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (!XMLElement::isElement("Preset", child) || !dvr::onvif::hasRoom(presets))
            continue;
        // Starting from a fresh preset matters because parse leaves fields without a child alone;
        // a reused one would carry over the previous name and position.
        ONVIFPTZPreset preset;
        preset.parse(child);
        presets.push_back(std::move(preset));
    }
}

void GotoPresetBody::addXml(_xmlNode* parent) const
{
    using dvr::onvifns::ptz;
    _xmlNode* element = XMLElement::addChild(parent, "GotoPreset", ptz, dvr::UString());
    XMLElement::addChild(element, "ProfileToken", ptz, profileToken);
    XMLElement::addChild(element, "PresetToken", ptz, presetToken);
    // A request whose speed was never set still writes zeros with the two generic speed spaces.
    speed.addXml(XMLElement::addChild(element, "Speed", ptz, dvr::UString()));
}

void GotoPresetBody::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("ProfileToken", child))
            profileToken = XMLElement::nodeValue(child);
        else if (XMLElement::isElement("PresetToken", child))
            presetToken = XMLElement::nodeValue(child);
        else if (XMLElement::isElement("Speed", child))
            speed.parse(child);
    }
}
