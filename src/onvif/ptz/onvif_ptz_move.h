// The move, stop and home position requests of the ONVIF PTZ service.
#pragma once

#include "onvif/ptz/onvif_ptz_speed.h"
#include "xml/xml_time.h"

// The request bodies below, owned by their envelope, read the operation element they are given:
// children by local name in any namespace, "ProfileToken" as all its text, untrimmed; a missing child
// leaves its field, a repeated one wins last (a vector is read again into what it holds), and other
// children ("Timeout" among them) are skipped. Each writes its operation element in the PTZ service
// namespace under the parent it is given, every item every time.

// "AbsoluteMove": "ProfileToken", "Position", "Speed".
class ONVIFAbsoluteMoveBody : public ONVIFDeviceManagementServiceBody {
public:
    void addXml(_xmlNode* parent) const override;
    void parse(_xmlNode* element) override;

    dvr::UString profileToken;
    ONVIFPTZSpeed position;
    ONVIFPTZSpeed speed;
};

// "RelativeMove": "ProfileToken", "Translation", "Speed".
class ONVIFRelativeMoveBody : public ONVIFDeviceManagementServiceBody {
public:
    void addXml(_xmlNode* parent) const override;
    void parse(_xmlNode* element) override;

    dvr::UString profileToken;
    ONVIFPTZSpeed translation;
    ONVIFPTZSpeed speed;
};

// "ContinuousMove": "ProfileToken", "Velocity" and, when it has one, "Timeout" (a duration after which
// the device is to stop the move by itself).
class ONVIFContinuousMoveBody : public ONVIFDeviceManagementServiceBody {
public:
    void addXml(_xmlNode* parent) const override;
    // A Timeout that is not a duration is not read (timeout.hasValue stays false).
    void parse(_xmlNode* element) override;

    dvr::UString profileToken;
    ONVIFPTZSpeed velocity;
    XMLAbsoluteOrRelativeTimeType timeout{false};
};

// "Stop": "ProfileToken", then "PanTilt" and "Zoom" written "true" only when set (a false flag is left
// out); a flag reads true only for exactly "true".
class ONVIFPTZStopBody : public ONVIFDeviceManagementServiceBody {
public:
    void addXml(_xmlNode* parent) const override;
    void parse(_xmlNode* element) override;

    dvr::UString profileToken;
    bool panTilt = false;
    bool zoom = false;
};

// "SetHomePosition": "ProfileToken". No operation of the envelope makes it.
class ONVIFSetHomePositionBody : public ONVIFDeviceManagementServiceBody {
public:
    void addXml(_xmlNode* parent) const override;
    void parse(_xmlNode* element) override;

    dvr::UString profileToken;
};

// "GotoHomePosition": "ProfileToken", "Speed". No operation of the envelope makes it.
class ONVIFGotoHomePositionBody : public ONVIFDeviceManagementServiceBody {
public:
    void addXml(_xmlNode* parent) const override;
    void parse(_xmlNode* element) override;

    dvr::UString profileToken;
    ONVIFPTZSpeed speed;
};
