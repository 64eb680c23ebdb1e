// The media service's GetServiceCapabilities payload and the response body that carries it.
#pragma once

#include "onvif/service/onvif_service_capabilities.h"

#include <cstdint>

// "Capabilities" in the media service namespace with the flags "SnapshotUri", "Rotation",
// "VideoSourceMode" and "OSD" as unqualified attributes and the children "ProfileCapabilities" and
// "StreamingCapabilities". A plain value.
class ONVIFMediaServiceCapabilities : public ONVIFDefaultServiceCapabilities {
public:
    // "ProfileCapabilities" (media namespace) with the attribute "MaximumNumberOfProfiles".
    class ProfileCapabilities : public ONVIFDeviceManagementServiceBody {
    public:
        void addXml(_xmlNode* parent) const override;
        // Sets the maximum from the attribute of the element it is given (0 when missing).
        void parse(_xmlNode* element) override;

        std::int32_t maximumNumberOfProfiles = 0;
    };

    // "StreamingCapabilities" (media namespace) with five flags as attributes.
    class StreamingCapabilities : public ONVIFDeviceManagementServiceBody {
    public:
        void addXml(_xmlNode* parent) const override;
        // Sets every flag from the attributes of the element it is given (false when missing).
        void parse(_xmlNode* element) override;

        bool rtpMulticast = false;
        bool rtpTcp = false;
        bool rtpRtspTcp = false;
        bool nonAggregateControl = false;
        bool noRtspStreaming = false;
    };

    ONVIFMediaServiceCapabilities() : ONVIFDefaultServiceCapabilities(MediaService) {}

    std::unique_ptr<ONVIFDefaultServiceCapabilities> clone() const override;

    ProfileCapabilities profileCapabilities;
    StreamingCapabilities streamingCapabilities;
    bool snapshotUri = false;
    bool rotation = false;
    bool videoSourceMode = false;
    bool osd = false;

protected:
    void onAddXml(_xmlNode* capabilities) const override;
    // Every one of the four flags is set from its attribute (false when missing).
    void onParseStarted(_xmlNode* capabilities) override;
    // "ProfileCapabilities" and "StreamingCapabilities" children, in any namespace, go to their part.
    void onNode(_xmlNode* child) override;
};

// The media service's GetServiceCapabilitiesResponse body. Owned by its envelope.
class GetMediaServiceCapabilitiesResponseBody : public ONVIFDeviceManagementServiceBody {
public:
    // Adds "GetServiceCapabilitiesResponse" in the media service namespace holding the payload.
    void addXml(_xmlNode* parent) const override;
    // Every "Capabilities" child is read into the payload in turn.
    void parse(_xmlNode* element) override;

    ONVIFMediaServiceCapabilities capabilities;
};
