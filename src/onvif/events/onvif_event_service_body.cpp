// The common base of the event service's message bodies.
#include "onvif/events/onvif_event_service_body.h"

ONVIFEventServiceBody::~ONVIFEventServiceBody() = default;
