// The common base of every ONVIF message body.
#include "onvif/service/onvif_device_management_service_body.h"

ONVIFDeviceManagementServiceBody::~ONVIFDeviceManagementServiceBody() = default;
