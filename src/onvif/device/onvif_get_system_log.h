// The device service's GetSystemLog request and answer: which log a client asks for, and the log as
// one text.
#pragma once

#include "onvif/service/onvif_device_management_service_body.h"

#include <cstdint>

// The GetSystemLog request body. Owned by its envelope.
class GetSystemLogBody : public ONVIFDeviceManagementServiceBody {
public:
    enum Type : std::int32_t { NoneType = 0, System = 1, Access = 2 };

    // Adds "GetSystemLog" (device namespace) and, unless the type is NoneType, its "LogType":
    // "Access" for Access, "System" for any other value.
    void addXml(_xmlNode* parent) const override;
    // Only the first "LogType" child is looked at: exactly "System" or "Access" sets the type, any
    // other text leaves it.
    void parse(_xmlNode* element) override;

    Type type = NoneType;
};

// The GetSystemLogResponse body. Owned by its envelope.
class GetSystemLogResponseBody : public ONVIFDeviceManagementServiceBody {
public:
    // Adds "GetSystemLogResponse" and "SystemLog" (device namespace) holding "String" (ONVIF schema
    // namespace) with the log, always; never "Binary".
    void addXml(_xmlNode* parent) const override;
    // Only the first "SystemLog" child is looked at: the log becomes the text of a "String" among its
    // first two child nodes, else "". Without "SystemLog" the log keeps its value.
    void parse(_xmlNode* element) override;

    dvr::UString log;
};
