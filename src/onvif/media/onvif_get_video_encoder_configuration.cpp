// The media service's GetVideoEncoderConfiguration query.
#include "onvif/media/onvif_get_video_encoder_configuration.h"

#include "onvif/media/onvif_configuration_query.h"

// Binds the video encoder configuration to the shared query helpers, which do the writing and
// reading; only the element names and the configuration type are particular to this query.
void GetVideoEncoderConfigurationBody::addXml(_xmlNode* parent) const
{
    dvr::onvif::addConfigurationRequest(parent, "GetVideoEncoderConfiguration", configurationToken);
}

void GetVideoEncoderConfigurationBody::parse(_xmlNode* element)
{
    // Passing the current token in lets it survive a request that carries none.
    configurationToken = dvr::onvif::configurationToken(element, configurationToken);
}

void GetVideoEncoderConfigurationResponseBody::addXml(_xmlNode* parent) const
{
    dvr::onvif::addConfigurationResponse(parent, "GetVideoEncoderConfigurationResponse", configuration);
}

void GetVideoEncoderConfigurationResponseBody::parse(_xmlNode* element)
{
    dvr::onvif::parseConfigurationResponse(element, configuration);
}
