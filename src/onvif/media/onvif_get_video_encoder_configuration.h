// The media service's GetVideoEncoderConfiguration query: one video encoder configuration asked for by
// its token.
#pragma once

#include "onvif/media/onvif_video_encoder_configuration.h"

// The request body. Owned by its envelope.
class GetVideoEncoderConfigurationBody : public ONVIFDeviceManagementServiceBody {
public:
    // Adds "GetVideoEncoderConfiguration" with "ConfigurationToken" (always), media namespace.
    void addXml(_xmlNode* parent) const override;
    // Each "ConfigurationToken" child sets the token, untrimmed; the last wins, none leaves it.
    void parse(_xmlNode* element) override;

    dvr::UString configurationToken;
};

// The response body. Owned by its envelope.
class GetVideoEncoderConfigurationResponseBody : public ONVIFDeviceManagementServiceBody {
public:
    // Adds "GetVideoEncoderConfigurationResponse" and "Configuration" (media namespace), which the
    // configuration fills.
    void addXml(_xmlNode* parent) const override;
    // Each "Configuration" child is read into the one configuration.
    void parse(_xmlNode* element) override;

    ONVIFVideoEncoderConfiguration configuration;
};
