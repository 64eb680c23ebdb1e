// A media address of the ONVIF schema (MediaUri): the address with its validity.
#pragma once

#include "onvif/service/onvif_device_management_service_body.h"

#include <cstdint>

// A plain value.
class ONVIFMediaUri : public ONVIFDeviceManagementServiceBody {
public:
    // Adds "MediaUri" (media namespace) under parent with "Uri", "InvalidAfterConnect",
    // "InvalidAfterReboot" and "Timeout" ("PT<seconds>S") in the ONVIF schema namespace, always.
    void addXml(_xmlNode* parent) const override;
    // Reads the children of a MediaUri element; a missing one leaves its field, a repeated one wins
    // last, a malformed Timeout reads 0.
    void parse(_xmlNode* element) override;

    dvr::UString uri;
    bool invalidAfterConnect = false;
    bool invalidAfterReboot = false;
    // Seconds.
    std::int64_t timeout = 0;
};
