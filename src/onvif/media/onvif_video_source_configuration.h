// The video source configuration of the ONVIF schema: which source a profile draws from and which
// rectangle of it.
#pragma once

#include "onvif/service/onvif_device_management_service_body.h"

#include <cstdint>

// A rectangle of the source picture in pixels, written as the attributes of a "Bounds" element. A
// plain value.
class ONVIFBounds : public ONVIFDeviceManagementServiceBody {
public:
    // Adds "Bounds" (ONVIF schema namespace) under parent with "height", "width", "x" and "y".
    void addXml(_xmlNode* parent) const override;
    // Sets every field from the Bounds element's attributes; a missing one reads 0.
    void parse(_xmlNode* element) override;

    std::int32_t widthA = 0;
    std::int32_t heightA = 0;
    std::int32_t yA = 0;
    std::int32_t xA = 0;
};

// Writes into, and reads from, the element its holder made ("VideoSourceConfiguration",
// "Configuration"). A plain value.
class ONVIFVideoSourceConfiguration : public ONVIFDeviceManagementServiceBody {
public:
    // The attribute "token" (always), then "Name", "UseCount", "SourceToken" and "Bounds" in the ONVIF
    // schema namespace.
    void addXml(_xmlNode* element) const override;
    // Reads the attribute "token" (empty when missing) and the children above; a missing child
    // leaves its field, a repeated one wins last.
    void parse(_xmlNode* element) override;

    dvr::UString tokenA;
    dvr::UString name;
    std::int32_t useCount = 0;
    dvr::UString sourceToken;
    ONVIFBounds bounds;
};
