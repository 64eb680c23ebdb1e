// The media service's GetVideoSourceConfiguration query.
#include "onvif/media/onvif_get_video_source_configuration.h"

#include "onvif/media/onvif_configuration_query.h"

// Binds the video source configuration to the shared query helpers: the bodies supply the element
// names and hold the token or configuration, and the helpers build and walk the XML.
void GetVideoSourceConfigurationBody::addXml(_xmlNode* parent) const
{
    dvr::onvif::addConfigurationRequest(parent, "GetVideoSourceConfiguration", configurationToken);
}

void GetVideoSourceConfigurationBody::parse(_xmlNode* element)
{
    configurationToken = dvr::onvif::configurationToken(element, configurationToken);
}

void GetVideoSourceConfigurationResponseBody::addXml(_xmlNode* parent) const
{
    dvr::onvif::addConfigurationResponse(parent, "GetVideoSourceConfigurationResponse", configuration);
}

void GetVideoSourceConfigurationResponseBody::parse(_xmlNode* element)
{
    // The configuration is filled in place, so without a "Configuration" child it stays unchanged.
    dvr::onvif::parseConfigurationResponse(element, configuration);
}
