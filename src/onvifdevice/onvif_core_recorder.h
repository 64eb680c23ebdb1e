// dvr::ONVIFCoreRecorder and dvr::ONVIFCoreEventCameras: the recorder as the ONVIF answers and the
// event subscriptions see it, read from the core (g_core) at each call.
#pragma once

#include "onvif/events/onvif_event_cameras.h"
#include "onvifdevice/onvif_recorder.h"
#include "runtime/observer.h"

#include <map>
#include <mutex>
#include <string>

class dvrNotifier;

namespace dvr {

// Stateless over the core; any thread. Without a core it knows no camera, no user and no server.
class ONVIFCoreRecorder final : public ONVIFRecorder {
public:
    // netFolder is where the network interfaces are listed (a test's fake tree, else the kernel's).
    explicit ONVIFCoreRecorder(std::string netFolder = "/sys/class/net") : m_netFolder(std::move(netFolder)) {}

    std::vector<ONVIFCameraFacts> cameras() override;
    std::optional<ONVIFCameraFacts> camera(UString const& token) override;
    std::map<unsigned, UString> presets(UString const& name) override;
    bool domeCommand(UString const& name, dvrCommand const& command) override;
    bool hasRights(UString const& right) override;
    bool isAdministrator() override;
    UString currentLogin() override;
    dvrSharedObject<dvrUser> userByLoginName(UString const& loginName, UString& password) override;
    ONVIFRecorderInfo info() override;
    std::string systemLog(std::size_t maxBytes) override;
    UString hardwareAddress() override;

private:
    std::string const m_netFolder;
};

// The motion changes of the core's cameras, read from each camera's "motion_detected" setting.
// Owned by the ONVIF device, which outlives its subscriptions. A camera's settings are watched from
// the first registration for it until they go. Registration tables are guarded by m_lock, which a
// delivery holds while it calls the observers, so removeMotionObserver waits for a delivery in
// progress; the settings' notifier is never called with m_lock held.
class ONVIFCoreEventCameras final : public ONVIFEventCameras, private dvrObserver {
public:
    ONVIFCoreEventCameras() = default;
    ~ONVIFCoreEventCameras();

    std::vector<Camera> cameras() override;
    bool hasCamRights(UString const& objectName) override;
    void addMotionObserver(UString const& objectName, ONVIFMotionObserver* observer) override;
    void removeMotionObserver(ONVIFMotionObserver* observer) override;

private:
    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

    std::mutex m_lock;
    std::map<dvrNotifier*, UString> m_watched;                // settings set to camera name
    std::multimap<UString, ONVIFMotionObserver*> m_observers; // by camera name
};

} // namespace dvr
