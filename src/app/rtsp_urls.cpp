// The RTSP addresses that the cameras publish.
#include "app/rtsp_urls.h"

#include "core/core.h"
#include "devices/camera.h"
#include "devices/device.h"
#include "network/network_adapter.h"
#include "objects/setting_set.h"

// Builds the base RTSP address from the server device's port and one chosen network adapter, and
// hands it to the camera with its site and number. Refreshing all cameras reads the adapters and
// the camera list once, then takes the same path for each camera.
void refreshRTSPURLs(dvrCore const* core, dvrCamera& camera, std::vector<dvrNetworkAdapter> const& adapters)
{
    dvrSharedObject<dvrDevice> const server =
        core != nullptr ? core->devices().getDeviceByType("rtspserver") : dvrSharedObject<dvrDevice>();
    if (!server || adapters.empty()) {
        camera.setRTSPURLs(dvr::UString(), 0, 0);
        return;
    }
    dvrNetworkAdapter const adapter = getNiceNetworkAdapter(adapters);
    dvr::UString const base = dvr::UString::format(dvr::US("rtsp://%s:%d/"), adapter.addr,
                                                    server->getSettingSet()->getI(dvr::US("port")));
    int site = 0;
    // A server can only have been found through a core, so core is not null here. The call also
    // receives site by pointer.
    int const number = core->devices().getCameraNumber(&camera, &site);
    camera.setRTSPURLs(base, site, number);
}

void refreshAllCamerasRTSPURLs()
{
    dvrCore const* const core = g_core;
    if (core == nullptr)
        return;
    std::vector<dvrNetworkAdapter> const adapters = getNetworkAdapters();
    dvrSharedObject<dvrCore::CameraList const> const cameras = core->devices().getCameras();
    if (!cameras)
        return;
    for (dvrSharedObject<dvrCamera> const& camera : *cameras)
        if (camera)
            refreshRTSPURLs(core, *camera, adapters);
}
