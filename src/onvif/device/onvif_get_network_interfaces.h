// The device service's GetNetworkInterfaces answer: each interface's token, state, name, hardware
// address, MTU and IPv4 configuration.
#pragma once

#include "onvif/service/onvif_device_management_service_body.h"

#include <cstdint>
#include <vector>

// One network interface (written as "NetworkInterfaces"). The whole description is written; only the
// token and the enabled flag are read back: the nested values read nothing, so an entry read from a
// message keeps their defaults. "Link" and "IPv6" are neither written nor read. A plain value.
class ONVIFNetworkInterfaces : public ONVIFDeviceManagementServiceBody {
public:
    // "Info": "Name", "HwAddress" and "MTU", always written.
    class Info : public ONVIFDeviceManagementServiceBody {
    public:
        void addXml(_xmlNode* parent) const override;
        void parse(_xmlNode*) override {}

        dvr::UString name;
        dvr::UString hwAddress;
        // Bytes; 0 until set, so that an entry made by reading writes a defined value.
        std::int32_t mtu = 0;
    };

    // "IPv4": "Enabled", then "Config".
    class IPv4 : public ONVIFDeviceManagementServiceBody {
    public:
        // An address in dotted form with its prefix length in bits; absent while the text is empty.
        class PrefixedIPv4Address : public ONVIFDeviceManagementServiceBody {
        public:
            // Writes "Address" and "PrefixLength" into the element its holder made.
            void addXml(_xmlNode* element) const override;
            void parse(_xmlNode*) override {}

            dvr::UString address;
            std::int32_t prefixLength = 0;
        };

        // Writes "Manual", "LinkLocal" and "FromDHCP", each only when its address is set, then
        // "DHCP", into the "Config" element its holder made.
        class IPConfig : public ONVIFDeviceManagementServiceBody {
        public:
            void addXml(_xmlNode* element) const override;
            void parse(_xmlNode*) override {}

            PrefixedIPv4Address manual;
            PrefixedIPv4Address linkLocal;
            PrefixedIPv4Address fromDHCP;
            bool dhcp = false;
        };

        void addXml(_xmlNode* parent) const override;
        void parse(_xmlNode*) override {}

        bool enabled = true;
        IPConfig config;
    };

    // Adds "NetworkInterfaces" (device namespace) under parent with the attribute "token" (always)
    // and "Enabled", "Info" and "IPv4" in the ONVIF schema namespace.
    void addXml(_xmlNode* parent) const override;
    // Reads the "token" attribute (empty when missing) and every "Enabled" child (true only for
    // exactly "true"; the last wins, none leaves the flag).
    void parse(_xmlNode* element) override;

    dvr::UString tokenA;
    bool enabled = true;
    Info info;
    IPv4 ipv4;
};

// The GetNetworkInterfacesResponse body. The request has no body of its own. Owned by its envelope.
class GetNetworkInterfacesResponseBody : public ONVIFDeviceManagementServiceBody {
public:
    // Adds "GetNetworkInterfacesResponse" with each entry in list order, device namespace.
    void addXml(_xmlNode* parent) const override;
    // Appends one entry per "NetworkInterfaces" child (up to the list bound); not cleared first.
    void parse(_xmlNode* element) override;

    std::vector<ONVIFNetworkInterfaces> networkInterfaces;
};
