// A camera's analytics registry: attaching analytics objects by kind and finding those that belong to
// a camera.
#include "devices/analytics_api.h"

#include "devices/camera.h"
#include "devices/device.h"
#include "devices/device_services.h"
#include "objects/setting_set.h"
#include "runtime/login_state.h"
#include "tools/command.h"

#include <algorithm>

namespace analytics {

namespace {

// The object, when it is of the list's class, takes the place of the entries of its name, or goes
// to the end when there are none.
template <typename T> void attach(AnalyticsContainer::List<T>& list, dvrSharedObject<BaseObject> const& object)
{
    // The cast looks at the object's class, while the caller picked the list by the settings' type
    // word. When the two disagree the cast gives null and the list stays as it is. The caller
    // holds the container's mutex throughout.
    dvrSharedObject<T> const typed = object.dynamicCast<T>();
    if (!typed)
        return;
    dvr::UString const name = object->getName();
    bool replaced = false;
    // Expired entries give a null handle and are passed over, so their places are not reused: with
    // A, an expired entry and B listed, a new object named B takes the third place and one named C
    // becomes the fourth entry.
    for (dvrWeakSharedObject<T>& entry : list) {
        dvrSharedObject<T> const listed = entry.get();
        if (listed && listed->getName() == name) {
            entry = typed;
            replaced = true;
        }
    }
    if (!replaced)
        list.emplace_back(typed);
}

// The list arrives by reference and is read only after the lock is taken. The result holds strong
// handles, so the objects stay alive and the caller can work on them after the mutex is released.
template <typename T> std::vector<dvrSharedObject<T>> live(std::mutex& mutex, AnalyticsContainer::List<T> const& list)
{
    std::lock_guard<std::mutex> const locker(mutex);
    std::vector<dvrSharedObject<T>> objects;
    for (dvrWeakSharedObject<T> const& entry : list)
        if (dvrSharedObject<T> object = entry.get())
            objects.push_back(std::move(object));
    return objects;
}

} // namespace

bool belongsToCamera(BaseObject const& object, dvrCamera const& camera)
{
    dvr::UString const named = object.getSettingSet()->getS(dvr::US("analytic_camera"));
    // The cameras of another recorder have their link as device; a camera on a local device (a
    // capture board) takes the local objects as a camera without device does.
    dvrDevice const* const device = camera.getDevice();
    // Both comparisons are needed for a mirrored object: cameras of two recorders may carry the
    // same "original", and the device host tells which link the object came through.
    if (device != nullptr && device->isRecorderLink())
        return object.getDeviceHost() == device->getName() &&
               named == camera.getSettingSet()->getS(dvr::US("original"));
    return camera.nameMatches(named);
}

} // namespace analytics

using analytics::Type;

AnalyticsAPI::AnalyticsAPI()
{
    // The index becomes the area's id, so position and id agree from the start. No lock is needed,
    // since no other thread can know the object yet.
    for (int id = 0; id < areaCount; ++id)
        m_areas[static_cast<std::size_t>(id)] = analytics::ROI(id);
}

bool AnalyticsAPI::registerAnalytics(dvrSharedObject<analytics::BaseObject> const& object)
{
    if (!object)
        return false;
    // The type word is read before the mutex is taken, so the lock covers only the change of the
    // list. A word that names no kind ends here, which leaves the None case of the switch without
    // work.
    Type const type = analytics::getType(object->getSettingSet()->getType());
    if (type == Type::None)
        return false;
    // The mutex is not recursive, so this must not be called from inside a container walk or by a
    // caller that already holds it.
    std::lock_guard<std::mutex> const locker(m_container.mutex());
    switch (type) {
    case Type::MotionDetector:
        analytics::attach(m_container.motionDetectors(), object);
        break;
    case Type::MotionAnalyzer:
        analytics::attach(m_container.motionAnalyzers(), object);
        break;
    case Type::TripWire:
        analytics::attach(m_container.lineDetectors(), object);
        break;
    case Type::TamperDetector:
        analytics::attach(m_container.tamperDetectors(), object);
        break;
    case Type::None:
        break;
    }
    return true;
}

bool AnalyticsAPI::registerAnalytics(dvr::UString const& name)
{
    // The first object whose name matches decides. If it is not an analytics object the cast gives
    // null, the other overload answers false, and the search does not go on to later objects.
    for (dvrSharedObject<dvrObject> const& object : dvr::deviceServices().objects())
        if (object && object->nameMatches(name))
            return registerAnalytics(object.dynamicCast<analytics::BaseObject>());
    return false;
}

void AnalyticsAPI::queryMyAnalytics(dvrCamera const* camera)
{
    if (camera == nullptr)
        return;
    // The mutex is not held across this loop because registerAnalytics takes it for each object.
    // Nothing is removed here: an entry that no longer belongs to the camera stays until a walk
    // drops it or the lists are cleared.
    for (dvrSharedObject<dvrObject> const& object : dvr::deviceServices().objects()) {
        if (!object || analytics::getType(object->getSettingSet()->getType()) == Type::None)
            continue;
        dvrSharedObject<analytics::BaseObject> const analyticsObject = object.dynamicCast<analytics::BaseObject>();
        if (analyticsObject && analytics::belongsToCamera(*analyticsObject, *camera))
            registerAnalytics(analyticsObject);
    }
}

void AnalyticsAPI::unregisterMyAnalytics()
{
    m_container.clear();
}

// registerAnalytics does not ask this question, so the limit of one tamper detector holds only
// where the caller asks first.
bool AnalyticsAPI::canAddAnalytics(Type type)
{
    if (type != Type::TamperDetector)
        return true;
    std::lock_guard<std::mutex> const locker(m_container.mutex());
    return m_container.tamperDetectors().empty();
}

std::vector<dvrSharedObject<analytics::MotionDetector_Object>> AnalyticsAPI::getMotionDetectors()
{
    return analytics::live(m_container.mutex(), m_container.motionDetectors());
}

std::vector<dvrSharedObject<analytics::MotionAnalyzer_Object>> AnalyticsAPI::getMotionAnalyzers()
{
    return analytics::live(m_container.mutex(), m_container.motionAnalyzers());
}

std::vector<dvrSharedObject<analytics::TripWire_Object>> AnalyticsAPI::getTripwires()
{
    return analytics::live(m_container.mutex(), m_container.lineDetectors());
}

std::vector<dvrSharedObject<analytics::TamperDetector_Object>> AnalyticsAPI::getTamperDetector()
{
    return analytics::live(m_container.mutex(), m_container.tamperDetectors());
}

analytics::ROI AnalyticsAPI::getArea(int id) const
{
    if (id < 0 || id >= areaCount)
        return analytics::ROI();
    std::lock_guard<std::mutex> const locker(m_areaLock);
    return m_areas[static_cast<std::size_t>(id)];
}

std::vector<analytics::ROI> AnalyticsAPI::getAreas() const
{
    std::lock_guard<std::mutex> const locker(m_areaLock);
    // The vector is built before the lock is released, so the copies show all areas at one moment.
    return {m_areas.begin(), m_areas.end()};
}

bool AnalyticsAPI::changeArea(int id, std::function<void(analytics::ROI&)> const& change)
{
    if (id < 0 || id >= areaCount)
        return false;
    std::lock_guard<std::mutex> const locker(m_areaLock);
    // The area lock is held and not recursive, so change must not call back into the area methods
    // of this object, and it must not keep the reference beyond its run. If it throws, the lock is
    // released but whatever it had already altered stays.
    change(m_areas[static_cast<std::size_t>(id)]);
    return true;
}

int AnalyticsAPI::getNextFreeRoiId() const
{
    std::lock_guard<std::mutex> const locker(m_areaLock);
    // An area is free while isValid is false. With points in areas 0, 1 and 3 the answer is 2. The
    // id is not reserved: asking again gives 2 until that area has points.
    for (int id = 0; id < areaCount; ++id)
        if (!m_areas[static_cast<std::size_t>(id)].isValid())
            return id;
    return -1;
}

bool AnalyticsAPI::isAreaInUse(int id)
{
    // This takes the container's mutex and not the area lock, because the link is kept by the
    // objects and not by the area.
    return m_container.isAreaInUse(id);
}

int AnalyticsAPI::validRoiCount() const
{
    std::lock_guard<std::mutex> const locker(m_areaLock);
    return static_cast<int>(std::count_if(m_areas.begin(), m_areas.end(), [](analytics::ROI const& area) {
        return area.isValid();
    }));
}

namespace {

// A mirror lets go of its link first: its deletion follows from the camera's, not from a user's, and
// leaves the object on the other recorder alone.
template <typename T> void queueDeletes(std::vector<dvrSharedObject<T>> const& objects)
{
    for (dvrSharedObject<T> const& object : objects) {
        object->setRemoteLink(nullptr);
        dvrCommand command(dvr::US("del"));
        command << object->getName();
        dvr::deviceServices().queueCommand(command);
    }
}

} // namespace

void deleteCameraAnalytics(AnalyticsAPI& analytics)
{
    // The named variable keeps the system's rights in force until the end of the function, over
    // all four calls. Each getter releases the container's mutex before its commands are queued,
    // so queueCommand runs without it.
    dvr::LoginState::SystemScope const system;
    queueDeletes(analytics.getMotionDetectors());
    queueDeletes(analytics.getMotionAnalyzers());
    queueDeletes(analytics.getTripwires());
    queueDeletes(analytics.getTamperDetector());
}
