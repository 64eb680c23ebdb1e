// dvrCameraContainer: the core's registry of every camera object, with its name indexes.
#pragma once

#include "devices/type_registry.h"
#include "runtime/mutex.h"
#include "runtime/observer.h"
#include "runtime/shared_object.h"
#include "runtime/weak_shared_object.h"
#include "text/ustring.h"

#include <boost/optional.hpp>

#include <map>
#include <set>
#include <string>
#include <vector>

class dvrCamera;
class dvrDevice;

// Every camera in the system, in order of addition, with two indexes: by name (UUID text, else legacy
// name, else the nil UUID text) and by legacy name. The core owns exactly one. The container creates
// cameras of a device type for a device, lists existing camera objects, finds cameras by name or
// legacy name and deletes them: first stops each camera (deinit), then unlists it. It never
// initialises a camera: the core does.
//
// The indexes hold weak handles; the list holds the strong handles that keep a camera listed. The
// container observes the setting set of every listed camera and rebuilds both indexes when a
// camera's "uuid" or "legacyname" changes, so lookups follow renames.
//
// Threads: any thread. The list is copy-on-write (readers take a snapshot with getCameras under the
// shared lock and walk it without a lock); the re-entrant lock guards the list handle and both
// indexes. Stopping cameras happens before the lock is taken, so a stopping camera's threads may
// still look cameras up.
class dvrCameraContainer : public dvrObserver {
public:
    using CameraList = std::vector<dvrSharedObject<dvrCamera>>;
    using CameraSet = std::set<dvrSharedObject<dvrCamera>>;

    // types: the device types whose camera creators make cameras; null for the process-wide
    // registry. A given list is not owned and must outlive the container.
    explicit dvrCameraContainer(DeviceTypeList const* types = nullptr);
    // Deletes (stops and unlists) every listed camera that has no device; the container's handles
    // on all other cameras are simply dropped.
    ~dvrCameraContainer() override;
    dvrCameraContainer(dvrCameraContainer const&) = delete;
    dvrCameraContainer& operator=(dvrCameraContainer const&) = delete;

    // A snapshot of the list; it never changes and keeps its cameras alive.
    dvrSharedObject<CameraList const> getCameras() const;

    // The camera indexed first under the name, else the one indexed first under the legacy name; an
    // empty handle for the empty name or when neither index holds it. A name found in the name index
    // whose camera no longer exists also gives an empty handle.
    dvrSharedObject<dvrCamera> getCamera(dvr::UString const& name) const;

    // Lists an existing camera and indexes it under its current name and legacy name. A camera that
    // is its own device first selects channel 0. Listing one camera twice lists and indexes it twice.
    void addCamera(dvrSharedObject<dvrCamera> camera);

    // Creates a camera of the first registered device type with this key, by its camera creator, for
    // the device (null for an empty handle). With a channel, the camera must accept it; without one,
    // the first channel of 0 to 10001 it accepts is taken. With an id text, that is its identity (a
    // UUID text its UUID, other text its legacy name beside a new UUID); without one it gets a new
    // random UUID. Then it is listed. An empty handle when the type is not registered, has no camera
    // creator, the creator answers null or no channel is accepted. The camera is not initialised.
    dvrSharedObject<dvrCamera> addCamera(dvr::UString const& typeKey, boost::optional<int> channel,
                                         boost::optional<dvr::UString> const& idText,
                                         dvrSharedObject<dvrDevice> const& device);

    // Deletes the camera getCamera finds; false when it finds none.
    bool delCamera(dvr::UString const& name);

    // Deletes every listed camera whose device is exactly this one (null: the cameras without a
    // device); false when none matched.
    bool delCameras(dvrDevice const* device);

    // Stops each camera of the set (in address order) and then unlists it: for each camera, its first
    // list entry and one entry in each index go. The set is taken over.
    void doDelCameras(CameraSet cameras);

    // Rebuilds both indexes from the list, in list order.
    void refreshMaps();

    using dvrObserver::receiveNotify;
    // Rebuilds the indexes when a listed camera's "uuid" or "legacyname" setting changed.
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

private:
    using Index = std::multimap<std::string, dvrWeakSharedObject<dvrCamera>>;

    // Inserts the camera into both indexes; the caller holds the lock exclusively.
    void indexCamera(dvrSharedObject<dvrCamera> const& camera);
    // Erases the first entry under key that refers to the camera.
    static void unindex(Index& index, std::string const& key, dvrSharedObject<dvrCamera> const& camera);
    static dvrSharedObject<dvrCamera> lookup(Index const& index, std::string const& key, bool& found);

    DeviceTypeList const* const m_types;
    mutable dvrMutex m_lock{true};
    dvrSharedObject<CameraList> m_list;
    Index m_names;
    Index m_legacyNames;
};
