// The media service's GetVideoSources answer: each video source's token, frame rate and picture size,
// and the picture size value that the encoder configuration shares.
#pragma once

#include "onvif/service/onvif_device_management_service_body.h"

#include <cstdint>
#include <vector>

// A picture size in pixels. A plain value.
class ONVIFResolution : public ONVIFDeviceManagementServiceBody {
public:
    // Adds "Resolution" under parent with "Width" and "Height" in decimal, ONVIF schema namespace.
    void addXml(_xmlNode* parent) const override;
    // Reads "Width" and "Height" of the Resolution element as strtol does; a missing one is left.
    void parse(_xmlNode* element) override;

    bool operator==(ONVIFResolution const& other) const { return width == other.width && height == other.height; }

    std::int32_t width = 0;
    std::int32_t height = 0;
};

// One video source, written as a "VideoSources" element. No imaging settings. A plain value.
class ONVIFVideoSources : public ONVIFDeviceManagementServiceBody {
public:
    // Adds "VideoSources" (media namespace) under parent with the attribute "token" (always),
    // "Framerate" as printf's "%g" in the C locale, and the resolution.
    void addXml(_xmlNode* parent) const override;
    // Reads the "token" attribute (empty when missing), "Framerate" as a whole number (29.97 reads
    // 29) and each "Resolution" into the one resolution.
    void parse(_xmlNode* element) override;

    dvr::UString tokenA;
    // Frames per second.
    double framerate = 0;
    ONVIFResolution resolution;
};

// The GetVideoSourcesResponse body. The request has no body of its own. Owned by its envelope.
class GetVideoSourcesResponseBody : public ONVIFDeviceManagementServiceBody {
public:
    // Adds "GetVideoSourcesResponse" (media namespace) with each entry in list order.
    void addXml(_xmlNode* parent) const override;
    // Appends one entry per "VideoSources" child (up to the list bound); not cleared first.
    void parse(_xmlNode* element) override;

    std::vector<ONVIFVideoSources> videoSources;
};
