// What the daemon says on its standard output for whoever started it: the start banner with the
// addresses it serves, its log file and how to stop it, and the cameras it cannot reach.
#pragma once

#include "devices/served_address.h"
#include "text/ustring.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class dvrCore;

namespace dvr {

// The banner's lines: the product and version with the process id, one line per served address
// (or one saying that nothing is served), the log file, a line saying that only this host gets in
// while the recorder has no user, and how to stop the daemon.
std::vector<std::string> startBannerLines(UString const& product, std::vector<ServedAddress> const& served,
                                          UString const& logFile, bool hasUsers, long processId);

// The addresses the core's web, RTSP and recorder protocol servers listen on now, in device order.
// Main thread.
std::vector<ServedAddress> servedAddressesOf(dvrCore& core);

// The console's notices of network cameras the daemon cannot reach: one line when a camera has not
// been connected for unreachableAfterSeconds (from the first check that saw it, or since it was last
// connected), and one when it is connected again; nothing else while its state stays. Seconds of the
// caller's clock. Owned by the main loop; not for other threads.
class CameraReachNotices {
public:
    static constexpr std::int64_t unreachableAfterSeconds = 30;

    // A camera as a check sees it: its object name, its label, whether its stream is connected, and
    // the driver's last connection status text (may be empty).
    struct Camera {
        UString id;
        UString label;
        bool connected = false;
        UString status;
    };

    // The lines to say for the cameras' states at nowSeconds. Cameras missing from the list are
    // forgotten.
    std::vector<std::string> check(std::vector<Camera> const& cameras, std::int64_t nowSeconds);

    // The enabled network cameras of the core (those with a "host" setting) as check takes them.
    // Main thread.
    static std::vector<Camera> networkCamerasOf(dvrCore& core);

private:
    struct State {
        std::int64_t downSince = -1; // -1 while connected
        bool said = false;           // the outage has been said
    };
    std::map<UString, State> m_states;
};

} // namespace dvr
