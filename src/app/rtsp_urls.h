// The RTSP addresses that the cameras publish.
#pragma once

#include <vector>

class dvrCamera;
class dvrCore;
struct dvrNetworkAdapter;

// Recomputes the camera's two RTSP addresses (dvrCamera::setRTSPURLs) from the port of the core's
// first "rtspserver" device, the address of the preferred adapter among adapters, and the camera's
// site and number (dvrCore::getCameraNumber: a remote recorder's camera takes its link's site).
// Without a core, without an RTSP server device or without an adapter both addresses become empty.
void refreshRTSPURLs(dvrCore const* core, dvrCamera& camera, std::vector<dvrNetworkAdapter> const& adapters);

// Recomputes the addresses of every camera of the process's core with the host's adapters, after a
// change of what they are built from: the RTSP server device started or went, the site number
// changed. Nothing without a core. Any thread.
void refreshAllCamerasRTSPURLs();
