// dvr::eventNotification: the browser notification that tells one event of the recorder.
#pragma once

#include <json/value.h>

#include <optional>

class dvrCore;

namespace dvr {

class Event;

// The message {"event": {...}} for event, with "time" (local time "%x %X", empty for an event
// without a time), "type" (the kind word), "topic", "description", "color" ("#RRGGBB") and, when not
// empty, "info" (input and output events) and "image" (base64 of a JPEG thumbnail of at most 200 x
// 150 at quality 50, for a media event of a known camera with a valid picture).
//
// Rights are those of the calling thread's login, which the caller makes the receiving page's: none
// (the event is not told) for a media event whose camera the login may not see, and for a plate
// event without the right "c_anpr_read" or whose camera the login may not see. Cameras and remote
// recorders are looked up in core (no lookups when it is null: every camera is unknown). Any thread.
std::optional<Json::Value> eventNotification(Event const& event, dvrCore const* core);

} // namespace dvr
