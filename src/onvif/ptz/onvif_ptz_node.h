// The PTZ node of the ONVIF PTZ service and the GetNode and GetNodes messages.
#pragma once

#include "onvif/ptz/onvif_ptz_space.h"

#include <cstdint>
#include <vector>

// One pan/tilt/zoom unit: its token, name, the spaces it moves in, its preset count and home flag. A
// plain value.
class ONVIFPTZNode : public ONVIFDeviceManagementServiceBody {
public:
    // Appends "PTZNode" (PTZ service namespace) under parent with the attribute "token" (always), then
    // "Name", "SupportedPTZSpaces" with every space, "MaximumNumberOfPresets", "HomeSupported" and
    // "AuxiliaryCommands" "PTZNotSupported" in the ONVIF schema namespace.
    void addXml(_xmlNode* parent) const override;
    // Reads the "PTZNode" element: the token (empty when missing), and the children above; each child
    // of "SupportedPTZSpaces" whose URI names a generic space is appended as a space of that type,
    // whatever its element name (others are dropped), up to the bound of a message's lists.
    void parse(_xmlNode* element) override;
    // The list holds a space whose URI is that of type.
    bool isSupported(ONVIFPTZSpace::Type type) const;

    dvr::UString tokenA;
    dvr::UString name;
    std::vector<ONVIFPTZSpace> supportedPTZSpaces;
    std::int32_t maximumNumberOfPresets = 0;
    bool homeSupported = false;
};

// The GetNode request: "GetNode" holding "NodeToken" (PTZ service namespace), the last one read
// winning. Owned by its envelope.
class GetNodeBody : public ONVIFDeviceManagementServiceBody {
public:
    void addXml(_xmlNode* parent) const override;
    void parse(_xmlNode* element) override;

    dvr::UString nodeToken;
};

// The GetNode answer: "GetNodeResponse" holding the node; every "PTZNode" child is read into the one
// node. Owned by its envelope.
class GetNodeResponseBody : public ONVIFDeviceManagementServiceBody {
public:
    void addXml(_xmlNode* parent) const override;
    void parse(_xmlNode* element) override;

    ONVIFPTZNode ptzNode;
};

// The GetNodes answer: "GetNodesResponse" holding one "PTZNode" per node; each child read into a new
// node appended to the list, up to the bound of a message's lists. Owned by its envelope.
class GetNodesResponseBody : public ONVIFDeviceManagementServiceBody {
public:
    void addXml(_xmlNode* parent) const override;
    void parse(_xmlNode* element) override;

    std::vector<ONVIFPTZNode> ptzNodes;
};
