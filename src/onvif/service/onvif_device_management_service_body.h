// The common base of every ONVIF message body and of the values inside them.
#pragma once

#include "xml/ws_body.h"

// An XML-bound ONVIF message part: writes itself with addXml and reads itself with parse, and
// declares no namespace of its own (the envelope declares the ONVIF prefixes on its root). Bound to no
// envelope and without action. Holds no data; copying copies the WS parts. Used by one thread at a time.
class ONVIFDeviceManagementServiceBody : public virtual WSBody {
public:
    ONVIFDeviceManagementServiceBody() = default;
    ONVIFDeviceManagementServiceBody(ONVIFDeviceManagementServiceBody const&) = default;
    ONVIFDeviceManagementServiceBody& operator=(ONVIFDeviceManagementServiceBody const&) = default;
    ~ONVIFDeviceManagementServiceBody() override;
};
