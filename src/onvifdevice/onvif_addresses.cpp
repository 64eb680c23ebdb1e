// The addresses and scopes the recorder publishes to ONVIF clients.
#include "onvifdevice/onvif_addresses.h"

#include <string>

namespace dvr {

namespace {

UString httpBase(UString const& host, int port)
{
    return UString::fromUTF8("http://" + host.getUTF8() + ":" + std::to_string(port));
}

} // namespace

UString onvifServiceAddress(ONVIFService service, UString const& host, int port)
{
    char const* path = "/onvif/device_service";
    switch (service) {
    case ONVIFService::Device:
        break;
    case ONVIFService::Event:
        path = "/onvif/event_service";
        break;
    case ONVIFService::Media:
        path = "/onvif/media_service";
        break;
    case ONVIFService::PTZ:
        path = "/onvif/ptz_service";
        break;
    }
    return httpBase(host, port) + UString::fromASCII(path);
}

UString onvifPullPointAddress(UString const& host, int port, UString const& id)
{
    return httpBase(host, port) + US("/onvif/pull_point?id=") + id;
}

UString onvifStreamAddress(UString const& host, int port, UString const& cameraName)
{
    if (port == 0)
        return {};
    return UString::fromUTF8("rtsp://" + host.getUTF8() + ":" + std::to_string(port) + "/") + cameraName;
}

UString onvifSnapshotAddress(UString const& host, int port, UString const& cameraName)
{
    return httpBase(host, port) + US("/camera/?id=") + cameraName;
}

std::vector<ONVIFScopeItem> onvifScopes(UString const& productName, UString const& recorderName)
{
    return {
        ONVIFScopeItem(ONVIFScopeItem::ProfileCategory, UString()),
        ONVIFScopeItem(ONVIFScopeItem::HardwareCategory, productName),
        ONVIFScopeItem(ONVIFScopeItem::LocationCategory, US("finland")),
        ONVIFScopeItem(ONVIFScopeItem::NameCategory, recorderName),
        ONVIFScopeItem(ONVIFScopeItem::TypeCategory, US("network_video_transmitter")),
        ONVIFScopeItem(ONVIFScopeItem::ProfileCategory, US("Streaming")),
        ONVIFScopeItem(ONVIFScopeItem::HardwareCategory, US("IP_Camera")),
    };
}

} // namespace dvr
