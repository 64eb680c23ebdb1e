// The PTZ configuration of the ONVIF schema, as a media profile holds it.
// FIXME: only the token, name, use count and node token so far; the default coordinate spaces, the
// default speed and time-out and the pan/tilt and zoom limits come with the PTZ service messages.
#pragma once

#include "onvif/service/onvif_device_management_service_body.h"

#include <cstdint>

// A plain value. Writes into, and reads from, the element its holder made ("PTZConfiguration").
class ONVIFPTZConfiguration : public ONVIFDeviceManagementServiceBody {
public:
    // The attribute "token" (always), then "Name", "UseCount" and "NodeToken" in the ONVIF schema
    // namespace.
    void addXml(_xmlNode* element) const override;
    // Reads the attribute "token" (empty when missing) and the children above; a missing child
    // leaves its field, a repeated one wins last.
    void parse(_xmlNode* element) override;

    dvr::UString tokenA;
    dvr::UString name;
    std::int32_t useCount = 0;
    dvr::UString nodeToken;
};
