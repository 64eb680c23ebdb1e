// The stand-in of the event services.
#include "rules/event_services.h"

namespace dvr {

namespace {

// Gives the answers of a program in which no core has installed its event services: legacy
// notifications are off, no camera or device is found, and a text event's row is dropped.
class EventServicesStandIn final : public EventServices {
public:
    bool legacyNotifications() override { return false; }
    std::optional<EventCamera> camera(UString const&) override { return std::nullopt; }
    bool hasDevice(UString const&) override { return false; }
    void storeTextEvent(std::int64_t, UString const&, UString const&, UString const&) override {}
};

// It holds no state, so calls from several threads need no lock.
EventServicesStandIn s_eventServicesStandIn;
ServiceRegistration const s_eventServicesRegistration = ServiceRegistration::of<EventServices>();

} // namespace

EventServices& EventServices::standIn()
{
    return s_eventServicesStandIn;
}

} // namespace dvr
