// An IP address of the ONVIF schema: its family and its text.
#pragma once

#include "onvif/service/onvif_device_management_service_body.h"

#include <cstdint>

// A plain value (the DNS servers of a device, the group of a multicast setting). The address text is
// stored as it comes; nothing checks or converts it.
class ONVIFIPAddress : public ONVIFDeviceManagementServiceBody {
public:
    enum Type : std::int32_t { NoType = 0, IPv4 = 1, IPv6 = 2 };

    ONVIFIPAddress() = default;
    ONVIFIPAddress(Type addressType, dvr::UString addressText) : type(addressType), address(std::move(addressText)) {}

    // "IPv4", "IPv6", and "" for any other value.
    static dvr::UString toString(Type type);
    // IPv4 for exactly "IPv4", IPv6 for exactly "IPv6", NoType for any other text.
    static Type toType(dvr::UString const& text);

    // Writes into the element it is given: nothing for NoType, else "Type" and then "IPv4Address"
    // (IPv4) or "IPv6Address" (IPv6) holding the text, in the ONVIF schema namespace.
    void addXml(_xmlNode* element) const override;
    // Reads the children of the element it is given: "Type", and "IPv4Address" or "IPv6Address"
    // (either sets the text); a later child replaces an earlier one, a missing one changes nothing.
    void parse(_xmlNode* element) override;

    Type type = NoType;
    dvr::UString address;
};
