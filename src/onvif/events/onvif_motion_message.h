// The payload of a camera's motion alarm notification.
#pragma once

#include "text/ustring.h"

#include <memory>
#include <wx/datetime.h>

class ONVIFMessage;
class WSEnvelope;

// A new payload the caller owns: UtcTime the given moment (milliseconds kept), the Source item
// "Source" holding the camera's object name and the Data item "State" holding "true" or "false".
// The envelope may be null.
std::unique_ptr<ONVIFMessage> imagingMessage(dvr::UString const& cameraName, bool state, wxDateTime const& time,
                                             WSEnvelope const* owner);
