// The RTSP addresses that the cameras publish.
#include "app/rtsp_urls.h"

void refreshAllCamerasRTSPURLs() {}
