// The local GStreamer RTSP source (src/network/tests/data/rtsp_source.py) showing a chosen picture
// without a login, for the analytics tests: the ball all over the picture, the ball in the left half
// only, or a bar sweeping left to right; it can be turned black and back while it serves.
#pragma once

#include "network/tests/local_rtsp_source.h"

#include <signal.h>

#include <string>

namespace dvr::e2e {

class PictureSource : public dvr::testing::LocalRtspSource {
public:
    // picture: "ball", "left-ball" or "bar". Waits up to 20 s for the source's port: port() is 0 when it
    // did not come up, and missing() tells why when the GStreamer modules or elements are absent.
    // The source ends itself after lifetime seconds even if the test never stops it.
    PictureSource(std::string const& picture, int lifetime)
        : LocalRtspSource("none", 0, "admin", "secret", false, lifetime, {"--picture", picture})
    {
    }

    // Turns the picture black (true) or back to what it showed (false).
    void black(bool on) const { signal(on ? SIGUSR1 : SIGUSR2); }
};

} // namespace dvr::e2e
