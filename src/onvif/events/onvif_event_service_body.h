// The common base of the event service's message bodies.
#pragma once

#include "onvif/service/onvif_device_management_service_body.h"
#include "xml/ws_base_notification_body.h"

// An ONVIF message body that is also a WS-BaseNotification body: the envelope around it declares
// "wstop" and "wsnt" after the ONVIF prefixes' WS ones. Adds no data.
class ONVIFEventServiceBody : public ONVIFDeviceManagementServiceBody, public WSBaseNotificationBody {
public:
    ~ONVIFEventServiceBody() override;
};
