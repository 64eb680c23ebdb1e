// The core's camera registry: listing, creation by type, lookups by name and deletion.
#include "devices/camera_container.h"

#include "devices/camera.h"
#include "devices/device.h"
#include "devices/type_registry.h"
#include "objects/setting.h"
#include "objects/setting_set.h"

namespace {

// The highest channel tried when a camera is created without one.
constexpr int s_lastChannelTried = 10001;

} // namespace

// The list handle starts on an empty list, not on null, and doDelCameras replaces it with a new
// list, so the code that walks *m_list needs no null check.
dvrCameraContainer::dvrCameraContainer(DeviceTypeList const* types) : m_types(types), m_list(new CameraList)
{
}

dvrCameraContainer::~dvrCameraContainer()
{
    // Only cameras without a device are stopped here. Those that belong to a device are still
    // observed afterwards, so the observer links have to be dropped separately.
    delCameras(nullptr);
    detachNotifiers();
}

dvrSharedObject<dvrCameraContainer::CameraList const> dvrCameraContainer::getCameras() const
{
    // The lock covers only the copying of the handle. That copy keeps the list shared, which makes
    // a later addCamera work on a copy of it.
    dvrReadOnlyMutexLocker locker(m_lock);
    return m_list;
}

// A multimap keeps equal keys in the order of insertion, so lower_bound lands on the camera
// indexed earliest. found is reported apart from the handle because an entry can outlive its
// camera.
dvrSharedObject<dvrCamera> dvrCameraContainer::lookup(Index const& index, std::string const& key, bool& found)
{
    auto const entry = index.lower_bound(key);
    found = entry != index.end() && entry->first == key;
    return found ? entry->second.get() : dvrSharedObject<dvrCamera>();
}

dvrSharedObject<dvrCamera> dvrCameraContainer::getCamera(dvr::UString const& name) const
{
    // A camera with an empty legacy name is indexed under the empty key, so without this check an
    // empty name could find it.
    if (name.empty())
        return dvrSharedObject<dvrCamera>();
    dvrReadOnlyMutexLocker locker(m_lock);
    bool found = false;
    dvrSharedObject<dvrCamera> camera = lookup(m_names, name.getUTF8(), found);
    // An entry whose camera is gone ends the search too: the empty handle is returned and the
    // legacy names are not tried.
    if (found)
        return camera;
    return lookup(m_legacyNames, name.getUTF8(), found);
}

void dvrCameraContainer::indexCamera(dvrSharedObject<dvrCamera> const& camera)
{
    m_names.emplace(camera->getName().getUTF8(), dvrWeakSharedObject<dvrCamera>(camera));
    m_legacyNames.emplace(camera->getLegacyName().getUTF8(), dvrWeakSharedObject<dvrCamera>(camera));
}

void dvrCameraContainer::addCamera(dvrSharedObject<dvrCamera> camera)
{
    if (!camera)
        return;
    // The overload that creates a camera already holds this lock when it calls here, so the lock
    // has to be re-entrant.
    dvrMutexLocker locker(m_lock);
    if (dynamic_cast<dvrDevice*>(camera.operator->()) != nullptr)
        camera->selectChannel(0);
    // With a snapshot out, the vector is copied before it grows: a reader walking three cameras
    // keeps its three while m_list goes on to four. Appending in place could move the elements
    // under that reader.
    if (!m_list.unique())
        m_list.attach(new CameraList(*m_list));
    m_list->push_back(camera);
    indexCamera(camera);
    camera->getSettingSet()->addObserver(this, DVR_NOTIFY_SETTING_CHANGE);
}

dvrSharedObject<dvrCamera> dvrCameraContainer::addCamera(dvr::UString const& typeKey, boost::optional<int> channel,
                                                         boost::optional<dvr::UString> const& idText,
                                                         dvrSharedObject<dvrDevice> const& device)
{
    dvrCamera* created = nullptr;
    for (PeripheralFactory<dvrDevice> const& record : m_types != nullptr ? *m_types : getSupportedDevices()) {
        if (record.typeKey.getUTF8() != typeKey.getUTF8())
            continue;
        if (record.cameraCreator != nullptr)
            created = record.cameraCreator(device.operator->());
        break;
    }
    dvrSharedObject<dvrCamera> camera(created);
    if (!camera)
        return camera;

    dvrMutexLocker locker(m_lock);
    if (channel) {
        if (!camera->selectChannel(*channel))
            return dvrSharedObject<dvrCamera>();
    } else {
        bool accepted = false;
        // The loop ends at the first accepted channel and leaves the camera on it: if 0 and 1 are
        // refused and 2 is accepted, 3 is not tried.
        for (int tried = 0; tried <= s_lastChannelTried && !accepted; ++tried)
            accepted = camera->selectChannel(tried);
        if (!accepted)
            return dvrSharedObject<dvrCamera>();
    }
    // The identity must be settled before addCamera, which indexes the camera under the names it
    // has at that moment.
    if (idText)
        camera->parseId(*idText);
    else
        camera->setUUID(dvrObject::generateUUID());
    addCamera(camera);
    return camera;
}

bool dvrCameraContainer::delCamera(dvr::UString const& name)
{
    dvrSharedObject<dvrCamera> camera = getCamera(name);
    if (!camera)
        return false;
    doDelCameras(CameraSet{std::move(camera)});
    return true;
}

bool dvrCameraContainer::delCameras(dvrDevice const* device)
{
    CameraSet matching;
    dvrSharedObject<CameraList const> const cameras = getCameras();
    for (dvrSharedObject<dvrCamera> const& camera : *cameras)
        if (camera && static_cast<dvrCamera const&>(*camera).getDevice() == device)
            matching.insert(camera);
    if (matching.empty())
        return false;
    doDelCameras(std::move(matching));
    return true;
}

// Several cameras may share a key, so erasing by key alone would also remove the others' entries.
void dvrCameraContainer::unindex(Index& index, std::string const& key, dvrSharedObject<dvrCamera> const& camera)
{
    auto const [first, last] = index.equal_range(key);
    for (auto entry = first; entry != last; ++entry) {
        if (entry->second.get() == camera) {
            index.erase(entry);
            return;
        }
    }
}

void dvrCameraContainer::doDelCameras(CameraSet cameras)
{
    for (dvrSharedObject<dvrCamera> const& camera : cameras) {
        if (!camera)
            continue;
        camera->getSettingSet()->removeObserver(this, DVR_NOTIFY_SETTING_CHANGE);
        camera->deinit();
    }

    // Cameras leave with the set's handles dropped after the lock is let go, so a camera whose last
    // handle this was is destroyed outside the lock.
    CameraSet dropped;
    dvrMutexLocker locker(m_lock);
    dvrSharedObject<CameraList> kept(new CameraList);
    for (dvrSharedObject<dvrCamera> const& camera : *m_list) {
        auto const found = cameras.find(camera);
        if (found == cameras.end()) {
            kept->push_back(camera);
            continue;
        }
        unindex(m_names, camera->getName().getUTF8(), camera);
        unindex(m_legacyNames, camera->getLegacyName().getUTF8(), camera);
        dropped.insert(camera);
        // Taking the camera out of the set limits the removal to one list entry: with the list A,
        // B, A and the set holding A, the list kept is B, A.
        cameras.erase(found);
    }
    // Snapshots keep the old list unchanged. If none is out, the old list is freed here under the
    // lock, but dropped still holds the removed cameras.
    m_list = kept;
    locker.unlock();
}

// A full rebuild needs no knowledge of the key a renamed camera had before, and the exclusive lock
// keeps lookups from seeing half-filled indexes.
void dvrCameraContainer::refreshMaps()
{
    dvrMutexLocker locker(m_lock);
    m_names.clear();
    m_legacyNames.clear();
    for (dvrSharedObject<dvrCamera> const& camera : *m_list)
        if (camera)
            indexCamera(camera);
}

void dvrCameraContainer::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data)
{
    // A derived class's two-argument form hears every delivery first.
    static_cast<dvrObserver*>(this)->receiveNotify(notifier, flag);
    if (flag != DVR_NOTIFY_SETTING_CHANGE)
        return;
    // The cast gives null for missing data as well as for data of another type, so both end at the
    // check below.
    auto const* const changed = dynamic_cast<dvrChangedSetting const*>(data);
    if (changed == nullptr)
        return;
    if (changed->getName() == dvr::US("uuid") || changed->getName() == dvr::US("legacyname"))
        refreshMaps();
}
