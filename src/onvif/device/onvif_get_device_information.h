// The device service's GetDeviceInformation answer: maker, model, firmware version, serial number and
// hardware id.
#pragma once

#include "onvif/service/onvif_device_management_service_body.h"

// The GetDeviceInformationResponse body. The request has no body of its own. Owned by its envelope.
class GetDeviceInformationResponseBody : public ONVIFDeviceManagementServiceBody {
public:
    // Adds "GetDeviceInformationResponse" under the SOAP Body with its five children, all in the
    // device service namespace and always written (an empty field gives an empty element).
    void addXml(_xmlNode* parent) const override;
    // Given the response element: each of the five children sets its field to its whole text; a
    // repeated child wins last, a missing one leaves its field, other nodes are skipped.
    void parse(_xmlNode* element) override;

    dvr::UString manufacturer;
    dvr::UString model;
    dvr::UString firmwareVersion;
    dvr::UString serialNumber;
    dvr::UString hardwareId;
};
