// The media service's GetServiceCapabilities payload and its response body.
#include "onvif/media/onvif_media_service_capabilities.h"

#include "onvif/service/onvif_namespaces.h"
#include "onvif/service/onvif_xml.h"

namespace {

using Streaming = ONVIFMediaServiceCapabilities::StreamingCapabilities;

struct Flag {
    char const* attribute;
    bool Streaming::*member;
};

// In written order.
Flag const streamingFlags[] = {
    {"RTPMulticast", &Streaming::rtpMulticast},       {"RTP_TCP", &Streaming::rtpTcp},
    {"RTP_RTSP_TCP", &Streaming::rtpRtspTcp},         {"NonAggregateControl", &Streaming::nonAggregateControl},
    {"NoRTSPStreaming", &Streaming::noRtspStreaming},
};

} // namespace

void ONVIFMediaServiceCapabilities::ProfileCapabilities::addXml(_xmlNode* parent) const
{
    _xmlNode* element = XMLElement::addChild(parent, "ProfileCapabilities", dvr::onvifns::media, dvr::UString());
    XMLElement::addAttribute(element, "MaximumNumberOfProfiles", dvr::onvif::decimal(maximumNumberOfProfiles));
}

void ONVIFMediaServiceCapabilities::ProfileCapabilities::parse(_xmlNode* element)
{
    maximumNumberOfProfiles = XMLElement::intAttributeValue(element, "MaximumNumberOfProfiles");
}

void ONVIFMediaServiceCapabilities::StreamingCapabilities::addXml(_xmlNode* parent) const
{
    _xmlNode* element = XMLElement::addChild(parent, "StreamingCapabilities", dvr::onvifns::media, dvr::UString());
    for (Flag const& flag : streamingFlags)
        XMLElement::addBoolAttribute(element, dvr::UString::fromASCII(flag.attribute), this->*flag.member);
}

void ONVIFMediaServiceCapabilities::StreamingCapabilities::parse(_xmlNode* element)
{
    for (Flag const& flag : streamingFlags)
        this->*flag.member = XMLElement::boolAttributeValue(element, dvr::UString::fromASCII(flag.attribute));
}

std::unique_ptr<ONVIFDefaultServiceCapabilities> ONVIFMediaServiceCapabilities::clone() const
{
    return std::make_unique<ONVIFMediaServiceCapabilities>(*this);
}

void ONVIFMediaServiceCapabilities::onAddXml(_xmlNode* capabilities) const
{
    profileCapabilities.addXml(capabilities);
    streamingCapabilities.addXml(capabilities);
    XMLElement::addBoolAttribute(capabilities, "SnapshotUri", snapshotUri);
    XMLElement::addBoolAttribute(capabilities, "Rotation", rotation);
    XMLElement::addBoolAttribute(capabilities, "VideoSourceMode", videoSourceMode);
    XMLElement::addBoolAttribute(capabilities, "OSD", osd);
}

void ONVIFMediaServiceCapabilities::onParseStarted(_xmlNode* capabilities)
{
    snapshotUri = XMLElement::boolAttributeValue(capabilities, "SnapshotUri");
    rotation = XMLElement::boolAttributeValue(capabilities, "Rotation");
    videoSourceMode = XMLElement::boolAttributeValue(capabilities, "VideoSourceMode");
    osd = XMLElement::boolAttributeValue(capabilities, "OSD");
}

void ONVIFMediaServiceCapabilities::onNode(_xmlNode* child)
{
    if (XMLElement::isElement("StreamingCapabilities", child))
        streamingCapabilities.parse(child);
    else if (XMLElement::isElement("ProfileCapabilities", child))
        profileCapabilities.parse(child);
}

void GetMediaServiceCapabilitiesResponseBody::addXml(_xmlNode* parent) const
{
    _xmlNode* response =
        XMLElement::addChild(parent, "GetServiceCapabilitiesResponse", dvr::onvifns::media, dvr::UString());
    capabilities.ONVIFDefaultServiceCapabilities::addXml(response);
}

void GetMediaServiceCapabilitiesResponseBody::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("Capabilities", child))
            capabilities.ONVIFDefaultServiceCapabilities::parse(child);
    }
}
