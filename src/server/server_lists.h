// The camera and object lists a protocol client reads: one entry of a connection's camera list
// (dvrServerCameraPair), and the settings text sent for an object.
#pragma once

#include "runtime/observer.h"
#include "runtime/shared_object.h"
#include "server/camera_server.h"
#include "text/ustring.h"
#include "tools/camera_id.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>

#include <boost/optional.hpp>

class dvrCamera;
class dvrSettingSet;

// One camera of the last camera list a connection sent; its position in that list is how the
// client names the camera in later requests. Observes its camera and forgets it when the camera is
// destroyed. Made by the connection's camera listing, shared by the list and by the requests that
// hold it.
//
// The connection's video requests reach the camera through two wrappers of the pair, each made on
// first use: the live wrapper around the pair's camera, and the recording wrapper around the playback
// camera of the connection's view for the camera's recordings.
//
// Threads: any; the lock guards the camera field, which the camera's destruction clears on the
// destroying thread.
class dvrServerCameraPair : public dvrObserver {
public:
    explicit dvrServerCameraPair(dvrCamera* camera);
    ~dvrServerCameraPair() override;
    dvrServerCameraPair(dvrServerCameraPair const&) = delete;
    dvrServerCameraPair& operator=(dvrServerCameraPair const&) = delete;

    // The camera's object name; empty once the camera has gone.
    dvr::UString cameraName() const;
    // The device and channel under which the camera's recordings are indexed; none once the camera
    // has gone.
    std::optional<dvrCameraID> recordedId() const;

    // The live wrapper; empty once the camera has gone.
    dvrSharedObject<dvrCamera_server> liveWrapper();
    // The recording wrapper, made around playback when there is none yet.
    dvrSharedObject<dvrCamera_server> recordingWrapper(dvrCamera* playback);

    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag) override;

    // Set by the connection when the camera's settings changed after the list was sent.
    std::atomic<bool> settingsChanged{false};

private:
    mutable std::shared_mutex m_lock;
    dvrCamera* m_camera = nullptr; // guarded by m_lock; not owned
    std::mutex m_wrapperLock;
    dvrSharedObject<dvrCamera_server> m_live;      // guarded by m_wrapperLock
    dvrSharedObject<dvrCamera_server> m_recording; // guarded by m_wrapperLock
};

namespace dvr {

// Whether a setting must never leave this recorder: login passwords and stored credentials (held
// scrambled, but a scrambled secret is still a secret), and any setting named "password".
bool isSecretSetting(dvrSettingSet const& settings, UString const& name);

// The set's savable integer and text settings as "set" lines ("set", kind, id, name, "int" or
// "string", value, separated by single spaces, each line ending in LF), leaving out every secret
// setting (isSecretSetting). id, when given, stands in for the set's own id. What a peer may see of
// an object.
std::string peerSettingsText(dvrSettingSet const& settings, boost::optional<UString> const& id = boost::none);

// The camera of the directory whose name matches name; none for an empty name or when none does.
dvrSharedObject<dvrCamera> cameraNamed(UString const& name);

} // namespace dvr
