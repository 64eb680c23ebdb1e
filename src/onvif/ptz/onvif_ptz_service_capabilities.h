// The PTZ service's GetServiceCapabilities payload and the response body that carries it.
#pragma once

#include "onvif/service/onvif_service_capabilities.h"

// "Capabilities" in the PTZ service namespace with the flags "EFlip", "Reverse" and
// "GetCompatibleConfigurations" as unqualified attributes. A plain value.
class ONVIFPTZServiceCapabilities : public ONVIFDefaultServiceCapabilities {
public:
    ONVIFPTZServiceCapabilities() : ONVIFDefaultServiceCapabilities(PTZService) {}

    std::unique_ptr<ONVIFDefaultServiceCapabilities> clone() const override;

    bool eFlip = false;
    bool reverse = false;
    bool getCompatibleConfigurations = false;

protected:
    void onAddXml(_xmlNode* capabilities) const override;
    // Every flag is set from its attribute: true only for exactly "true", so a missing one is false.
    void onParseStarted(_xmlNode* capabilities) override;
};

// The PTZ service's GetServiceCapabilitiesResponse body. Owned by its envelope.
class GetPTZServiceCapabilitiesResponseBody : public ONVIFDeviceManagementServiceBody {
public:
    // Adds "GetServiceCapabilitiesResponse" in the PTZ service namespace holding the payload.
    void addXml(_xmlNode* parent) const override;
    // Every "Capabilities" child is read into the payload in turn.
    void parse(_xmlNode* element) override;

    ONVIFPTZServiceCapabilities capabilities;
};
