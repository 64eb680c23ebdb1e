// dvr::EventServices: what the events ask of the system above them.
#pragma once

#include "image/image.h"
#include "runtime/service.h"
#include "text/ustring.h"

#include <cstdint>
#include <optional>

namespace dvr {

// The events ask it of the system above them: the global setting that decides how they are
// serialised, the cameras and devices that console lines name, and the recording index, which keeps
// a row of every text event posted on this recorder.
//
// A camera's object name (its UUID, else its legacy name) and its current picture (empty when it
// has none yet).
struct EventCamera {
    UString name;
    dvrImage picture;
};

// Implemented by the core (core/event_services.h) and installed by start-up; a program without it
// has no legacy notifications, no cameras and no devices. Any thread.
class EventServices {
public:
    static constexpr char serviceName[] = "event services of the core";
    static constexpr ServiceAbsence absence = ServiceAbsence::Allowed;
    static EventServices& standIn();

    // Whether the global setting "legacynotifications" is not 0; false while there are no global
    // settings.
    virtual bool legacyNotifications() = 0;
    // The camera found by that name; none when there is no such camera.
    virtual std::optional<EventCamera> camera(UString const& name) = 0;
    // Whether a device has that name.
    virtual bool hasDevice(UString const& name) = 0;
    // Queues a TextEvent row of the recording index (time in seconds since 1970, the event's text,
    // its extra text and its link); nothing while there is no recording store that writes.
    virtual void storeTextEvent(std::int64_t time, UString const& text, UString const& extraText,
                                UString const& link) = 0;

protected:
    ~EventServices() = default;
};

inline EventServices& eventServices()
{
    return service<EventServices>();
}

} // namespace dvr
