// The media service's GetProfile and GetProfiles messages and the media profile.
#include "onvif/media/onvif_get_profile.h"

#include "onvif/service/onvif_namespaces.h"
#include "onvif/service/onvif_xml.h"

// Turns the profile requests and responses into XML and back. Each body creates its own outer
// element under the given parent, but its parse expects that outer element itself. A profile does
// not create its element: the response makes "Profile" or "Profiles" and the profile fills it,
// handing each nested configuration an element in the same way.
void GetProfileBody::addXml(_xmlNode* parent) const
{
    _xmlNode* request = XMLElement::addChild(parent, "GetProfile", dvr::onvifns::media, dvr::UString());
    XMLElement::addChild(request, "ProfileToken", dvr::onvifns::media, profileToken);
}

void GetProfileBody::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("ProfileToken", child))
            profileToken = XMLElement::nodeValue(child);
    }
}

void ONVIFProfile::addXml(_xmlNode* element) const
{
    using dvr::onvifns::schema;
    XMLElement::addBoolAttribute(element, "fixed", fixedA);
    XMLElement::addAttribute(element, "token", tokenA);
    // The schema defines these children as a sequence, so their order here matters to a validating
    // reader.
    XMLElement::addChild(element, "Name", schema, name);
    videoSourceConfiguration.addXml(XMLElement::addChild(element, "VideoSourceConfiguration", schema, dvr::UString()));
    videoEncoderConfiguration.addXml(
        XMLElement::addChild(element, "VideoEncoderConfiguration", schema, dvr::UString()));
    // An empty token stands for a profile without PTZ, and then the element is left out
    // altogether.
    if (!ptzConfiguration.tokenA.empty())
        ptzConfiguration.addXml(XMLElement::addChild(element, "PTZConfiguration", schema, dvr::UString()));
}

void ONVIFProfile::parse(_xmlNode* element)
{
    // Both attributes are overwritten on every parse, whereas a child that is absent leaves its
    // member as it was.
    fixedA = XMLElement::boolAttributeValue(element, "fixed");
    tokenA = XMLElement::attributeValue(element, "token");
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("Name", child))
            name = XMLElement::nodeValue(child);
        else if (XMLElement::isElement("VideoSourceConfiguration", child))
            videoSourceConfiguration.parse(child);
        else if (XMLElement::isElement("VideoEncoderConfiguration", child))
            videoEncoderConfiguration.parse(child);
        else if (XMLElement::isElement("PTZConfiguration", child))
            ptzConfiguration.parse(child);
    }
}

void GetProfileResponseBody::addXml(_xmlNode* parent) const
{
    _xmlNode* response = XMLElement::addChild(parent, "GetProfileResponse", dvr::onvifns::media, dvr::UString());
    profile.addXml(XMLElement::addChild(response, "Profile", dvr::onvifns::media, dvr::UString()));
}

void GetProfileResponseBody::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("Profile", child))
            profile.parse(child);
    }
}

void GetProfilesResponseBody::addXml(_xmlNode* parent) const
{
    _xmlNode* response = XMLElement::addChild(parent, "GetProfilesResponse", dvr::onvifns::media, dvr::UString());
    for (auto const& profile : profiles)
        profile.addXml(XMLElement::addChild(response, "Profiles", dvr::onvifns::media, dvr::UString()));
}

void GetProfilesResponseBody::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        // Room is checked for each element, so once the list is full the remaining ones are passed
        // over and those already read stay.
        if (!XMLElement::isElement("Profiles", child) || !dvr::onvif::hasRoom(profiles))
            continue;
        // A new profile per element keeps a value missing in one from being filled by the profile
        // before it.
        ONVIFProfile profile;
        profile.parse(child);
        profiles.push_back(profile);
    }
}
