// The start banner and the console's notices of unreachable cameras.
#include "app/start_banner.h"

#include "core/core.h"
#include "devices/camera.h"
#include "objects/setting_set.h"
#include "rtspserver/rtsp_server_device.h"
#include "server/device_server.h"
#include "web/server/device_http_server.h"

#include <algorithm>

namespace dvr {

namespace {

// The served address line: the service's name padded to one column.
std::string servedLine(ServedAddress const& served)
{
    std::string line = "  " + served.service.getUTF8() + ":";
    // Pads to 22 columns, the width of the "log file:" line in startBannerLines, so the addresses
    // line up under each other. "  RTSP:" is 7 long and grows to 22; a start of 22 or more gets
    // one space, since size() + 1 is then the larger value.
    line.resize(std::max<std::size_t>(line.size() + 1, 22), ' ');
    line += served.address.getUTF8();
    if (served.everyAddress)
        line += " (and every other address of this host)";
    return line;
}

// "Camera "Gate" (c000...)": the label, and the id when the label is not the id.
std::string cameraName(CameraReachNotices::Camera const& camera)
{
    std::string name = "Camera \"" + camera.label.getUTF8() + "\"";
    if (camera.label != camera.id)
        name += " (" + camera.id.getUTF8() + ")";
    return name;
}

} // namespace

std::vector<std::string> startBannerLines(UString const& product, std::vector<ServedAddress> const& served,
                                          UString const& logFile, bool hasUsers, long processId)
{
    std::vector<std::string> lines;
    lines.push_back(product.getUTF8() + " is running (process " + std::to_string(processId) + ").");
    for (ServedAddress const& address : served)
        lines.push_back(servedLine(address));
    // With no address the loop above adds nothing, and this line keeps the banner from passing
    // over it in silence.
    if (served.empty())
        lines.emplace_back("  It serves nothing: no web, RTSP or recorder protocol server listens.");
    lines.push_back("  log file:           " + logFile.getUTF8());
    if (!hasUsers)
        lines.emplace_back("No user exists yet: only this host gets in, every other host is refused (the README's "
                           "\"Users\" tells how to add one).");
    lines.push_back("Stop it with Ctrl-C, or with \"kill " + std::to_string(processId) + "\" (SIGTERM).");
    return lines;
}

std::vector<ServedAddress> servedAddressesOf(dvrCore& core)
{
    std::vector<ServedAddress> served;
    dvrSharedObject<dvrCore::DeviceList const> const devices = core.devices().getDevices();
    // An invalid list gives the same empty result as a core without servers, so the banner then
    // says that nothing is served.
    if (!devices.isValid())
        return served;
    for (dvrSharedObject<dvrDevice> const& device : *devices) {
        // Made anew for each device, so a device of none of the three kinds below adds nothing and
        // no addresses carry over from the one before.
        std::vector<ServedAddress> more;
        if (auto const* web = dynamic_cast<dvrDevice_httpServer const*>(device.operator->()))
            more = web->servedAddresses();
        else if (auto const* rtsp = dynamic_cast<RTSPServerDevice const*>(device.operator->()))
            more = rtsp->servedAddresses();
        else if (auto const* protocol = dynamic_cast<dvrDevice_server const*>(device.operator->()))
            more = protocol->servedAddresses();
        served.insert(served.end(), more.begin(), more.end());
    }
    return served;
}

// Builds the next state map from the previous one while it collects the lines. Negative values of
// downSince mean "connected", so nowSeconds must not be negative.
std::vector<std::string> CameraReachNotices::check(std::vector<Camera> const& cameras, std::int64_t nowSeconds)
{
    std::vector<std::string> lines;
    std::map<UString, State> seen;
    for (Camera const& camera : cameras) {
        auto const known = m_states.find(camera.id);
        // A camera seen for the first time counts as down from this check on, so one that never
        // connects is reported 30 seconds after it, not at once.
        State state = known == m_states.end() ? State{nowSeconds, false} : known->second;
        if (camera.connected) {
            // Only an outage that was reported gets this line; a shorter one ends without a word.
            if (state.said)
                lines.push_back(cameraName(camera) + " is connected again.");
            state = State{};
        } else {
            // A known camera that was connected until now still holds -1. Without a fresh start
            // the difference below would be nowSeconds + 1, and the notice would come at the first
            // failed check.
            if (state.downSince < 0)
                state.downSince = nowSeconds;
            // Down since 100: a check at 129 gives 29 and says nothing, one at 130 gives 30 and
            // adds the line. After that, said keeps later checks quiet until the camera connects.
            if (!state.said && nowSeconds - state.downSince >= unreachableAfterSeconds) {
                std::string line = cameraName(camera) + " cannot be reached";
                if (!camera.status.empty())
                    line += ": " + camera.status.getUTF8();
                lines.push_back(line + " (the log has each attempt).");
                state.said = true;
            }
        }
        seen[camera.id] = state;
    }
    // Replaces the old map as a whole, which is what drops the cameras missing from the list. One
    // that comes back later starts as new: its wait begins again, and an outage reported earlier
    // gets no "connected again".
    m_states.swap(seen);
    return lines;
}

std::vector<CameraReachNotices::Camera> CameraReachNotices::networkCamerasOf(dvrCore& core)
{
    std::vector<Camera> cameras;
    dvrSharedObject<dvrCore::CameraList const> const list = core.devices().getCameras();
    if (!list.isValid())
        return cameras;
    for (dvrSharedObject<dvrCamera> const& camera : *list) {
        // A camera disabled during an outage leaves the list here, so check forgets it instead of
        // reporting it.
        if (!camera || !camera->enabled() || camera->belongsToAnotherRecorder())
            continue;
        dvrSettingSet const& settings = *camera->getSettingSet();
        if (!settings.has(US("host")))
            continue;
        // The object name serves as the key of the states in check, so a changed label does not
        // restart the wait. Only the stream state 1 counts as connected.
        cameras.push_back({camera->getName(), camera->getLabel(), camera->getStatus().streamState.get() == 1,
                           settings.has(US("connectionstatus")) ? settings.getS(US("connectionstatus")) : UString()});
    }
    return cameras;
}

} // namespace dvr
