// The presets of the ONVIF PTZ service: the preset value, the GetPresets request and answer, and the
// GotoPreset request.
#pragma once

#include "onvif/ptz/onvif_ptz_speed.h"
#include "onvif/service/onvif_default_get_body.h"

#include <vector>

// A stored position with its token and name. A plain value; the token is text, never interpreted.
class ONVIFPTZPreset : public ONVIFDeviceManagementServiceBody {
public:
    // Appends "Preset" (PTZ service namespace) under parent with the attribute "token" (always), then
    // "Name" and "PTZPosition" (the vector) in the ONVIF schema namespace.
    void addXml(_xmlNode* parent) const override;
    // Reads the "Preset" element: the token (empty when missing), the last "Name" and every
    // "PTZPosition" in turn into the vector.
    void parse(_xmlNode* element) override;

    dvr::UString name;
    dvr::UString tokenA;
    ONVIFPTZSpeed ptzPosition;
};

// The GetPresets request: "GetPresets" holding "ProfileToken" (PTZ service namespace); the profile
// token is the base's token.
class GetPresetsBody : public ONVIFDefaultGetBody {
public:
    GetPresetsBody();
};

// The GetPresets answer: "GetPresetsResponse" holding one "Preset" per entry; each "Preset" child is
// read into a new preset appended to the list, up to the bound of a message's lists. Owned by its
// envelope.
class GetPresetsResponseBody : public ONVIFDeviceManagementServiceBody {
public:
    void addXml(_xmlNode* parent) const override;
    void parse(_xmlNode* element) override;

    std::vector<ONVIFPTZPreset> presets;
};

// The GotoPreset request: "GotoPreset" holding "ProfileToken", "PresetToken" (text, never
// interpreted here) and "Speed", all in the PTZ service namespace and always written; read by local
// name in any namespace, the last of each winning, a missing one leaving its field. Owned by its
// envelope.
class GotoPresetBody : public ONVIFDeviceManagementServiceBody {
public:
    void addXml(_xmlNode* parent) const override;
    void parse(_xmlNode* element) override;

    dvr::UString profileToken;
    dvr::UString presetToken;
    ONVIFPTZSpeed speed;
};
