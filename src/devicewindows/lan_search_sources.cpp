// The host's network interfaces and camera searches, as the search windows take them.
#include "devicewindows/lan_search_sources.h"

#include "camerasearch/camera_search_task.h"
#include "network/network_adapter.h"
#include "text/ustring.h"

std::vector<dvrNetworkAdapter> LanSearchSources::networkAdapters() const
{
    return getNetworkAdapters();
}

CameraSearchTask* LanSearchSources::cameraSearch(int protocols, dvr::UString const& interfaceAddress) const
{
    return new CameraSearchTask(protocols, interfaceAddress);
}

LanSearchSources const& LanSearchSources::host()
{
    static LanSearchSources const sources;
    return sources;
}
