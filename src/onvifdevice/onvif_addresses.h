// The addresses the recorder publishes to ONVIF clients (its four services, a pull point, a camera's
// stream and snapshot) and its discovery scopes.
#pragma once

#include "onvif/service/onvif_scope_item.h"
#include "text/ustring.h"

#include <vector>

namespace dvr {

enum class ONVIFService { Device, Event, Media, PTZ };

// "http://" host ":" port and the service's path ("/onvif/device_service", "/onvif/event_service",
// "/onvif/media_service", "/onvif/ptz_service"); a port of -1 (no listening server) is written so.
UString onvifServiceAddress(ONVIFService service, UString const& host, int port);
// "http://" host ":" port "/onvif/pull_point?id=" and the id.
UString onvifPullPointAddress(UString const& host, int port, UString const& id);
// "rtsp://" host ":" port "/" and the camera's name; empty when port is 0 (the server is stopped).
UString onvifStreamAddress(UString const& host, int port, UString const& cameraName);
// "http://" host ":" port "/camera/?id=" and the camera's name.
UString onvifSnapshotAddress(UString const& host, int port, UString const& cameraName);

// The seven scopes, in order: profile (empty value), hardware (the product name), location
// "finland", name (the recorder's name), type "network_video_transmitter", profile "Streaming",
// hardware "IP_Camera".
std::vector<ONVIFScopeItem> onvifScopes(UString const& productName, UString const& recorderName);

} // namespace dvr
