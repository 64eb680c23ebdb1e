// The status of a PTZ unit and the GetStatus messages of the ONVIF PTZ service.
#pragma once

#include "onvif/ptz/onvif_ptz_speed.h"
#include "onvif/service/onvif_default_get_body.h"

#include <cstdint>

// Position, pan/tilt and zoom move statuses and an optional error text. A plain value.
class ONVIFPTZStatus : public ONVIFDeviceManagementServiceBody {
public:
    enum MoveStatus : std::int32_t { UNKNOWN = 0, IDLE = 1, MOVING = 2 };

    // "UNKNOWN", "IDLE", "MOVING"; "" for any other value.
    static dvr::UString toString(MoveStatus status);
    // The status whose text equals text byte for byte; UNKNOWN for any other.
    static MoveStatus toMoveStatus(dvr::UString const& text);

    // Appends "PTZStatus" (PTZ service namespace) under parent with "Position" (ONVIF schema
    // namespace, the vector), "MoveStatus" holding "PanTilt" and "Zoom", and "Error" (schema
    // namespace) only when the error is not empty.
    void addXml(_xmlNode* parent) const override;
    // Reads the "PTZStatus" element: each "Position" into the vector, the move statuses from the last
    // "PanTilt" and "Zoom" of each "MoveStatus" (an unknown text reads UNKNOWN), and all the text of
    // the last "Error"; a missing item leaves its field.
    void parse(_xmlNode* element) override;

    ONVIFPTZSpeed position;
    MoveStatus moveStatusPanTilt = UNKNOWN;
    MoveStatus moveStatusZoom = UNKNOWN;
    dvr::UString error;
};

// The GetStatus request: "GetStatus" holding "ProfileToken" (PTZ service namespace); the profile
// token is the base's token.
class PTZGetStatusBody : public ONVIFDefaultGetBody {
public:
    PTZGetStatusBody();
};

// The GetStatus answer: "GetStatusResponse" holding the status; every "PTZStatus" child is read into
// the one status. Owned by its envelope.
class PTZGetStatusResponseBody : public ONVIFDeviceManagementServiceBody {
public:
    void addXml(_xmlNode* parent) const override;
    void parse(_xmlNode* element) override;

    ONVIFPTZStatus ptzStatus;
};
