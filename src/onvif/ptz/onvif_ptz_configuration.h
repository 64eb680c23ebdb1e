// The PTZ configuration of the ONVIF schema, and the PTZ service's GetConfigurations answer.
#pragma once

#include "onvif/ptz/onvif_ptz_space.h"
#include "onvif/ptz/onvif_ptz_speed.h"

#include <cstdint>
#include <vector>

// A plain value. Writes into, and reads from, the element its holder made ("PTZConfiguration").
class ONVIFPTZConfiguration : public ONVIFDeviceManagementServiceBody {
public:
    // The attribute "token" (always), then "Name", "UseCount", "NodeToken", the default spaces that
    // are set (as their URIs; the absolute pan/tilt one under the name
    // "DefaultAbsolutePantTiltPositionSpace"), "DefaultPTZSpeed", "DefaultPTZTimeout" ("PT<n>S") and
    // "PanTiltLimits" and "ZoomLimits", each holding its "Range"; ONVIF schema namespace.
    void addXml(_xmlNode* element) const override;
    // Reads the attribute "token" (empty when missing) and the children above; the absolute pan/tilt
    // space under either spelling. A space text that is none of the generic URIs exactly reads as
    // UnknownSpace; nested values are read into what they hold; a missing child leaves its field, a
    // repeated one wins last.
    void parse(_xmlNode* element) override;

    dvr::UString tokenA;
    dvr::UString name;
    std::int32_t useCount = 0;
    dvr::UString nodeToken;
    ONVIFPTZSpace::Type defaultAbsolutePanTiltPositionSpace = ONVIFPTZSpace::UnknownSpace;
    ONVIFPTZSpace::Type defaultRelativePanTiltTranslationSpace = ONVIFPTZSpace::UnknownSpace;
    ONVIFPTZSpace::Type defaultContinuousPanTiltVelocitySpace = ONVIFPTZSpace::UnknownSpace;
    ONVIFPTZSpace::Type defaultPanTiltSpeedSpace = ONVIFPTZSpace::UnknownSpace;
    ONVIFPTZSpace::Type defaultAbsoluteZoomPositionSpace = ONVIFPTZSpace::UnknownSpace;
    ONVIFPTZSpace::Type defaultRelativeZoomTranslationSpace = ONVIFPTZSpace::UnknownSpace;
    ONVIFPTZSpace::Type defaultContinuousZoomVelocitySpace = ONVIFPTZSpace::UnknownSpace;
    ONVIFPTZSpeed defaultPTZSpeed;
    std::int64_t defaultPTZTimeout = 0; // seconds
    ONVIFRange panTiltLimits{1};
    ONVIFRange zoomLimits{0};
};

// The PTZ service's GetConfigurationsResponse body. Owned by its envelope.
class GetConfigurationsResponseBody : public ONVIFDeviceManagementServiceBody {
public:
    // Adds "GetConfigurationsResponse" (PTZ service namespace) under parent with one
    // "PTZConfiguration" per configuration, in list order.
    void addXml(_xmlNode* parent) const override;
    // Appends one configuration, read from its defaults, per "PTZConfiguration" child, up to the
    // bound of a message's lists.
    void parse(_xmlNode* element) override;

    std::vector<ONVIFPTZConfiguration> ptzConfigurations;
};
