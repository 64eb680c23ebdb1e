// The PTZ vector of the ONVIF PTZ service: a pan/tilt pair and a zoom value, each in its space.
#pragma once

#include "onvif/ptz/onvif_ptz_space.h"

// Every vector of the PTZ messages (speeds, positions, translations, velocities), written into and
// read from the element its holder made ("Speed", "Velocity", "DefaultPTZSpeed"...). A plain value.
class ONVIFPTZSpeed : public ONVIFDeviceManagementServiceBody {
public:
    // "PanTilt" with the attributes "space", "y" and "x", then "Zoom" with "space" and "x", in the
    // ONVIF schema namespace, always; numbers as printf's "%g" in the "C" locale.
    void addXml(_xmlNode* parent) const override;
    // Reads the "PanTilt" and "Zoom" children, the last of each winning: a space is toType of its
    // attribute (UnknownSpace when absent), a number is set only when the whole attribute is one
    // number in the "C" locale (nothing before or after it), else the field keeps its value.
    void parse(_xmlNode* element) override;

    ONVIFPTZSpace::Type panTiltSpace = ONVIFPTZSpace::PanTiltSpeedSpace;
    double panTiltY = 0;
    double panTiltX = 0;
    ONVIFPTZSpace::Type zoomSpace = ONVIFPTZSpace::ZoomSpeedSpace;
    double zoomX = 0;
};
