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

template <typename T> void dropExpired(AnalyticsContainer::List<T>& list)
{
    std::erase_if(list, [](dvrWeakSharedObject<T> const& entry) { return !entry.get(); });
}

// Step 3 to 5 of a registration: the object, when it is of the list's class, takes the place of the
// entries of its name, or goes to the end when there are none.
template <typename T> void attach(AnalyticsContainer::List<T>& list, dvrSharedObject<BaseObject> const& object)
{
    dvrSharedObject<T> const typed = object.dynamicCast<T>();
    if (!typed)
        return;
    dvr::UString const name = object->getName();
    bool replaced = false;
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

void AnalyticsContainer::cleanInvalids()
{
    std::lock_guard<std::mutex> const locker(m_mutex);
    dropExpired(m_motionDetectors);
    dropExpired(m_motionAnalyzers);
    dropExpired(m_tripWires);
    dropExpired(m_tamperDetectors);
}

void AnalyticsContainer::clear()
{
    std::lock_guard<std::mutex> const locker(m_mutex);
    m_motionDetectors.clear();
    m_motionAnalyzers.clear();
    m_tripWires.clear();
    m_tamperDetectors.clear();
}

namespace {

template <typename T> bool watches(AnalyticsContainer::List<T> const& list, int areaId)
{
    return std::any_of(list.begin(), list.end(), [areaId](dvrWeakSharedObject<T> const& entry) {
        dvrSharedObject<T> const object = entry.get();
        return object && object->getLinkedAreaId() == areaId;
    });
}

} // namespace

bool AnalyticsContainer::isAreaInUse(int areaId)
{
    std::lock_guard<std::mutex> const locker(m_mutex);
    return watches(m_motionDetectors, areaId) || watches(m_motionAnalyzers, areaId) || watches(m_tripWires, areaId);
}

} // namespace analytics

using analytics::Type;

AnalyticsAPI::AnalyticsAPI()
{
    for (int id = 0; id < areaCount; ++id)
        m_areas[static_cast<std::size_t>(id)] = analytics::ROI(id);
}

bool AnalyticsAPI::registerAnalytics(dvrSharedObject<analytics::BaseObject> const& object)
{
    if (!object)
        return false;
    Type const type = analytics::getType(object->getSettingSet()->getType());
    if (type == Type::None)
        return false;
    std::lock_guard<std::mutex> const locker(m_container.mutex());
    switch (type) {
    case Type::MotionDetector:
        analytics::attach(m_container.motionDetectors(), object);
        break;
    case Type::MotionAnalyzer:
        analytics::attach(m_container.motionAnalyzers(), object);
        break;
    case Type::TripWire:
        analytics::attach(m_container.tripWires(), object);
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
    for (dvrSharedObject<dvrObject> const& object : dvr::deviceServices().objects())
        if (object && object->nameMatches(name))
            return registerAnalytics(object.dynamicCast<analytics::BaseObject>());
    return false;
}

void AnalyticsAPI::queryMyAnalytics(dvrCamera const* camera)
{
    if (camera == nullptr)
        return;
    static dvr::UString const cameraSetting = dvr::US("analytic_camera");
    // The cameras of another recorder have their link as device; a camera on a local device (a
    // capture board) takes the local objects as a camera without device does.
    dvrDevice const* const device = camera->getDevice();
    dvrDevice const* const link = device != nullptr && device->isRecorderLink() ? device : nullptr;
    dvr::UString const wanted = link != nullptr ? camera->getSettingSet()->getS(dvr::US("original")) : camera->getName();
    for (dvrSharedObject<dvrObject> const& object : dvr::deviceServices().objects()) {
        if (!object || analytics::getType(object->getSettingSet()->getType()) == Type::None)
            continue;
        dvrSharedObject<analytics::BaseObject> const analyticsObject = object.dynamicCast<analytics::BaseObject>();
        if (!analyticsObject)
            continue;
        if (link != nullptr && object->getDeviceHost() != link->getName())
            continue;
        if (object->getSettingSet()->getS(cameraSetting) == wanted)
            registerAnalytics(analyticsObject);
    }
}

void AnalyticsAPI::unregisterMyAnalytics()
{
    m_container.clear();
}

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
    return analytics::live(m_container.mutex(), m_container.tripWires());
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

std::array<analytics::ROI, AnalyticsAPI::areaCount> AnalyticsAPI::getAreas() const
{
    std::lock_guard<std::mutex> const locker(m_areaLock);
    return m_areas;
}

bool AnalyticsAPI::changeArea(int id, std::function<void(analytics::ROI&)> const& change)
{
    if (id < 0 || id >= areaCount)
        return false;
    std::lock_guard<std::mutex> const locker(m_areaLock);
    change(m_areas[static_cast<std::size_t>(id)]);
    return true;
}

int AnalyticsAPI::getNextFreeRoiId() const
{
    std::lock_guard<std::mutex> const locker(m_areaLock);
    for (int id = 0; id < areaCount; ++id)
        if (!m_areas[static_cast<std::size_t>(id)].isValid())
            return id;
    return -1;
}

bool AnalyticsAPI::isAreaInUse(int id)
{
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

template <typename T> void queueDeletes(std::vector<dvrSharedObject<T>> const& objects)
{
    for (dvrSharedObject<T> const& object : objects) {
        dvrCommand command(dvr::US("del"));
        command << object->getName();
        dvr::deviceServices().queueCommand(command);
    }
}

} // namespace

void deleteCameraAnalytics(AnalyticsAPI& analytics)
{
    dvr::LoginState::SystemScope const system;
    queueDeletes(analytics.getMotionDetectors());
    queueDeletes(analytics.getMotionAnalyzers());
    queueDeletes(analytics.getTripwires());
    queueDeletes(analytics.getTamperDetector());
}
