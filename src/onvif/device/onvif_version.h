// A version number pair of the ONVIF schema: Major and Minor.
#pragma once

#include "onvif/service/onvif_device_management_service_body.h"

// A plain value; any int is kept, no range is enforced.
class ONVIFVersion : public ONVIFDeviceManagementServiceBody {
public:
    ONVIFVersion() = default;
    // Braces: some C library headers define major() and minor() as macros.
    ONVIFVersion(int majorNumber, int minorNumber) : major{majorNumber}, minor{minorNumber} {}

    // Writes "Major" ("%d") and "Minor" (at least two digits: 4 gives "04") into the element its
    // holder made ("Version", "SupportedVersions"), in the ONVIF schema namespace.
    void addXml(_xmlNode* element) const override;
    // Reads "Major" and "Minor" from the element it is given, whatever that element's name. One
    // leading "0" of Minor is dropped before the number is read ("04" and "4" give 4, "0-5" gives -5);
    // numbers read as strtol reads them; a missing child leaves its number.
    void parse(_xmlNode* element) override;

    bool operator==(ONVIFVersion const& other) const { return major == other.major && minor == other.minor; }

    int major = 0;
    int minor = 0;
};
