// The multicast settings of a video encoder configuration: group address, port, time-to-live and
// auto start.
#pragma once

#include "onvif/service/onvif_ip_address.h"

#include <cstdint>

// A plain value; nothing is validated.
class ONVIFMulticast : public ONVIFDeviceManagementServiceBody {
public:
    // Adds "Multicast" under parent with "Address" (its type and text), "Port", "TTL" and
    // "AutoStart", all in the ONVIF schema namespace and always written.
    void addXml(_xmlNode* parent) const override;
    // Reads the children of a Multicast element; a missing one leaves its field, a repeated one
    // wins last.
    void parse(_xmlNode* element) override;

    ONVIFIPAddress address{ONVIFIPAddress::IPv4, dvr::UString()};
    std::int32_t port = 0;
    std::int32_t ttl = 0;
    bool autoStart = false;
};
