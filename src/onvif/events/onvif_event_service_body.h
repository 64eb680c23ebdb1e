// The common base of the event service's message bodies.
// FIXME: so far an ONVIF message body only; the base-notification side of these bodies (their
// WS-BaseNotification element and namespaces) comes with the event service messages.
#pragma once

#include "onvif/service/onvif_device_management_service_body.h"

class ONVIFEventServiceBody : public ONVIFDeviceManagementServiceBody {
public:
    ~ONVIFEventServiceBody() override;
};
