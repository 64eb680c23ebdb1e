// The media service's GetStreamUri and GetSnapshotUri messages: the profile whose live stream or still
// picture a client wants, with the stream setup it asks for, and the address answered.
#pragma once

#include "onvif/media/onvif_media_uri.h"

#include <cstdint>

// The requested transport protocol (the schema's Transport type). Nested tunnels are neither read
// nor written. A plain value.
class ONVIFTransport : public ONVIFDeviceManagementServiceBody {
public:
    enum Protocol : std::int32_t { NoneProtocol = 0, UDP = 1, TCP = 2, RTSP = 3, HTTP = 4 };

    // "UDP", "TCP", "RTSP", "HTTP"; any other value, NoneProtocol included, is reported as a broken
    // expectation and gives "".
    static dvr::UString toString(Protocol protocol);
    // The protocol whose text equals text byte for byte; NoneProtocol for any other.
    static Protocol toProtocol(dvr::UString const& text);

    // Adds "Transport" with "Protocol" under parent, ONVIF schema namespace; NoneProtocol, which
    // reading an unknown text gives, is written as an empty "Protocol".
    void addXml(_xmlNode* parent) const override;
    // Each direct "Protocol" child sets the protocol; the last wins.
    void parse(_xmlNode* element) override;

    Protocol protocol = NoneProtocol;
};

// The requested stream type and transport (the schema's StreamSetup type). A plain value.
class ONVIFStreamSetup : public ONVIFDeviceManagementServiceBody {
public:
    enum StreamType : std::int32_t { NoneStreamType = 0, RTPUnicast = 1, RTPMulticast = 2 };

    // "RTP-Unicast", "RTP-Multicast"; any other value, NoneStreamType included, is reported as a
    // broken expectation and gives "".
    static dvr::UString toString(StreamType stream);
    // The stream type whose text equals text byte for byte; NoneStreamType for any other.
    static StreamType toStreamType(dvr::UString const& text);

    // Adds "StreamSetup" (media namespace) under parent with "Stream" and the transport, ONVIF schema
    // namespace; NoneStreamType is written as an empty "Stream".
    void addXml(_xmlNode* parent) const override;
    // "Stream" sets the stream type; each "Transport" is read into the one transport.
    void parse(_xmlNode* element) override;

    StreamType stream = NoneStreamType;
    ONVIFTransport transport;
};

// The GetStreamUri request body. Owned by its envelope.
class GetStreamUriBody : public ONVIFDeviceManagementServiceBody {
public:
    // Adds "GetStreamUri" with the stream setup and "ProfileToken" (always), media namespace.
    void addXml(_xmlNode* parent) const override;
    void parse(_xmlNode* element) override;

    ONVIFStreamSetup streamSetup;
    dvr::UString profileToken;
};

// The GetSnapshotUri request body. Owned by its envelope.
class GetSnapshotUriBody : public ONVIFDeviceManagementServiceBody {
public:
    // Adds "GetSnapshotUri" with "ProfileToken" (always), media namespace.
    void addXml(_xmlNode* parent) const override;
    void parse(_xmlNode* element) override;

    dvr::UString profileToken;
};

// The GetStreamUriResponse body. Owned by its envelope.
class GetStreamUriResponseBody : public ONVIFDeviceManagementServiceBody {
public:
    // Adds "GetStreamUriResponse" (media namespace) holding the media address.
    void addXml(_xmlNode* parent) const override;
    // Each "MediaUri" child is read into the one address.
    void parse(_xmlNode* element) override;

    ONVIFMediaUri mediaUri;
};

// The GetSnapshotUriResponse body. Owned by its envelope.
class GetSnapshotUriResponseBody : public ONVIFDeviceManagementServiceBody {
public:
    // Adds "GetSnapshotUriResponse" (media namespace) holding the media address.
    void addXml(_xmlNode* parent) const override;
    // Each "MediaUri" child is read into the one address.
    void parse(_xmlNode* element) override;

    ONVIFMediaUri mediaUri;
};
