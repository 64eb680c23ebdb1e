// What one notification of an ONVIF camera's pull point means for the recorder: a digital input
// going on or off, or one of the camera's four detectors changing.
#pragma once

#include "text/ustring.h"

class onvifResponse;

namespace onvif {

// The bit of a digital input reported under this name (exact comparison): "000".."700" and
// "input1".."input8" give 0..7; "AlarmIn_<n+1>" and "00<n>00" give n for n below 32; -1 otherwise.
int getInputStatusBit(dvr::UString const& name);

// The effect of the first NotificationMessage of a PullMessages reply.
struct NotificationEffect {
    enum class Kind {
        None,
        Input,      // input bit `input` becomes `active`
        CellMotion, // the detector settings become `active`
        Field,
        LineCrossed, // always active; cleared by the event thread a second later
        Tamper,
    };
    Kind kind = Kind::None;
    int input = -1;
    bool active = false;
};

// Reads the first notification of the reply. Input topics (any of "Device/Trigger/Relay",
// "Device:Trigger/DigitalInput", "Device/Trigger/DigitalInput", "Device/tnsaxis:IO/Port" inside the
// topic) whose source item is "RelayInputToken", "port" or "InputToken" give input 0 on a camera
// with fewer than 2 inputs, else the source value's bit; active for the data values "1" and "true".
// The detector topics are compared whole, their prefix included. Anything else gives Kind::None.
NotificationEffect evaluateNotification(onvifResponse const& reply, unsigned inputCount);

// The number of NotificationMessages in a PullMessages reply: its children less CurrentTime and
// TerminationTime, 0 when fewer than 3.
unsigned messageCount(onvifResponse const& reply);

} // namespace onvif
