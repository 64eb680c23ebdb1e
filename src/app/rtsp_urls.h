// The RTSP addresses that the cameras publish.
#pragma once

// Makes every camera of the core recompute the RTSP addresses it publishes, after a change of a
// setting they are built from (the site number). Any thread; nothing without a core.
//
// FIXME: the RTSP server brings the published addresses; until then no camera publishes any and
// there is nothing to recompute.
void refreshAllCamerasRTSPURLs();
