// The media service's GetVideoSources answer.
#include "onvif/media/onvif_get_video_sources.h"

#include "onvif/service/onvif_namespaces.h"
#include "onvif/service/onvif_xml.h"

void ONVIFResolution::addXml(_xmlNode* parent) const
{
    using dvr::onvifns::schema;
    _xmlNode* element = XMLElement::addChild(parent, "Resolution", schema, dvr::UString());
    XMLElement::addChild(element, "Width", schema, dvr::onvif::decimal(width));
    XMLElement::addChild(element, "Height", schema, dvr::onvif::decimal(height));
}

void ONVIFResolution::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("Width", child))
            width = XMLElement::intNodeValue(child);
        else if (XMLElement::isElement("Height", child))
            height = XMLElement::intNodeValue(child);
    }
}

void ONVIFVideoSources::addXml(_xmlNode* parent) const
{
    _xmlNode* element = XMLElement::addChild(parent, "VideoSources", dvr::onvifns::media, dvr::UString());
    XMLElement::addAttribute(element, "token", tokenA);
    XMLElement::addChild(element, "Framerate", dvr::onvifns::schema, dvr::onvif::real(framerate));
    resolution.addXml(element);
}

void ONVIFVideoSources::parse(_xmlNode* element)
{
    tokenA = XMLElement::attributeValue(element, "token");
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("Framerate", child))
            framerate = XMLElement::intNodeValue(child);
        else if (XMLElement::isElement("Resolution", child))
            resolution.parse(child);
    }
}

void GetVideoSourcesResponseBody::addXml(_xmlNode* parent) const
{
    _xmlNode* response = XMLElement::addChild(parent, "GetVideoSourcesResponse", dvr::onvifns::media, dvr::UString());
    for (auto const& source : videoSources)
        source.addXml(response);
}

void GetVideoSourcesResponseBody::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (!XMLElement::isElement("VideoSources", child) || !dvr::onvif::hasRoom(videoSources))
            continue;
        ONVIFVideoSources source;
        source.parse(child);
        videoSources.push_back(source);
    }
}
