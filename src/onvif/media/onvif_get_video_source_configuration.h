// The media service's GetVideoSourceConfiguration query: one video source configuration asked for by
// its token.
#pragma once

#include "onvif/media/onvif_video_source_configuration.h"

// The request body. Owned by its envelope.
class GetVideoSourceConfigurationBody : public ONVIFDeviceManagementServiceBody {
public:
    // Adds "GetVideoSourceConfiguration" with "ConfigurationToken" (always), media namespace.
    void addXml(_xmlNode* parent) const override;
    // Each "ConfigurationToken" child sets the token, untrimmed; the last wins, none leaves it.
    void parse(_xmlNode* element) override;

    dvr::UString configurationToken;
};

// The response body. Owned by its envelope.
class GetVideoSourceConfigurationResponseBody : public ONVIFDeviceManagementServiceBody {
public:
    // Adds "GetVideoSourceConfigurationResponse" and "Configuration" (media namespace), which the
    // configuration fills.
    void addXml(_xmlNode* parent) const override;
    // Each "Configuration" child is read into the one configuration.
    void parse(_xmlNode* element) override;

    ONVIFVideoSourceConfiguration configuration;
};
