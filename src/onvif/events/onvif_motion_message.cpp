// The payload of a camera's motion alarm notification.
#include "onvif/events/onvif_motion_message.h"

#include "onvif/events/onvif_message.h"

// Builds the payload on a fresh ONVIFMessage, whose constructor stamps the current time; the
// event's own time then replaces it, and one item goes into each of two empty lists.
std::unique_ptr<ONVIFMessage> imagingMessage(dvr::UString const& cameraName, bool state, wxDateTime const& time,
                                             WSEnvelope const* owner)
{
    auto message = std::make_unique<ONVIFMessage>(owner);
    message->utcTime.time = time;
    message->source.items.emplace_back("Source", cameraName);
    message->data.items.emplace_back("State", state ? dvr::UString("true") : dvr::UString("false"));
    return message;
}
