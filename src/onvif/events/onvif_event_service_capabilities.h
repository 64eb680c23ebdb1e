// The event service's GetServiceCapabilities payload and the response body that carries it.
#pragma once

#include "onvif/events/onvif_event_service_body.h"
#include "onvif/service/onvif_service_capabilities.h"

#include <cstdint>

namespace dvr::onvif {

// The most pull-point subscriptions the event service holds at once; a request for one more is
// refused with UnableToCreatePullPointFault.
inline constexpr std::int32_t maxPullPoints = 5;

} // namespace dvr::onvif

// "Capabilities" in the event service namespace with four flags and two counts as unqualified
// attributes, in the order of the fields. A plain value.
class ONVIFEventServiceCapabilities : public ONVIFDefaultServiceCapabilities {
public:
    ONVIFEventServiceCapabilities() : ONVIFDefaultServiceCapabilities(EventService) {}

    // What the recorder's event service supports: pull points only, at most maxPullPoints of them.
    static ONVIFEventServiceCapabilities recorderCapabilities();

    std::unique_ptr<ONVIFDefaultServiceCapabilities> clone() const override;

    bool wsSubscriptionPolicySupport = false;
    bool wsPullPointSupport = false;
    bool wsPausableSubscriptionManagerInterfaceSupport = false;
    std::int32_t maxNotificationProducers = 0;
    std::int32_t maxPullPoints = 0;
    bool persistentNotificationStorage = false;

protected:
    void onAddXml(_xmlNode* capabilities) const override;
    // Every value is set from its attribute: a flag true only for exactly "true", a count as strtol
    // reads it; a missing attribute gives false or 0.
    void onParseStarted(_xmlNode* capabilities) override;
};

// The event service's GetServiceCapabilitiesResponse body. Owned by its envelope.
class GetEventServiceCapabilitiesResponseBody : public ONVIFEventServiceBody {
public:
    // Adds "GetServiceCapabilitiesResponse" in the event service namespace holding the payload.
    void addXml(_xmlNode* parent) const override;
    // Every "Capabilities" child is read into the payload in turn.
    void parse(_xmlNode* element) override;

    ONVIFEventServiceCapabilities capabilities;
};
