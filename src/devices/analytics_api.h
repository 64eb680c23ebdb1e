// AnalyticsAPI: a camera's analytics interface: its ten areas and the analytics objects attached to it.
#pragma once

#include "devices/analytics_container.h"
#include "devices/analytics_object.h"
#include "devices/analytics_roi.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <array>
#include <functional>
#include <mutex>
#include <vector>

class dvrCamera;

namespace analytics {

// Whether the analytics object belongs to the camera: for a camera of another recorder (its device
// a recorder link), an object mirrored through that link (device host = the link's name) whose
// "analytic_camera" is the camera's "original"; for any other camera an object whose
// "analytic_camera" names it (its UUID or legacy name), wherever it comes from.
bool belongsToCamera(BaseObject const& object, dvrCamera const& camera);

} // namespace analytics

// Owned by its camera (dvrCamera::getAnalyticsAPI) and living as long as it. Objects get in by
// registerAnalytics, when their "analytic_camera" names the camera, and by queryMyAnalytics, when
// the camera is made anew or a recorder link refreshes its cameras. The areas have a lock of their
// own, not the container's mutex: the area commands of the camera change them on the command thread,
// and analytics objects read their area from inside the capture thread's walk, which holds the
// container's mutex. The area lock is innermost: nothing is called while it is held. Any thread.
class AnalyticsAPI {
public:
    static constexpr int areaCount = 10;

    AnalyticsAPI();
    AnalyticsAPI(AnalyticsAPI const&) = delete;
    AnalyticsAPI& operator=(AnalyticsAPI const&) = delete;

    // Attaches the object to the list of the kind its settings' type word names. An object of that
    // kind and name already listed is replaced by this one in its place, so registering an object
    // again changes nothing. False, nothing changed, when the type word names no kind; true, nothing
    // attached, when the object is not of the class its type word names.
    bool registerAnalytics(dvrSharedObject<analytics::BaseObject> const& object);
    // Registers the analytics object that the core lists under the name; false when it lists none.
    bool registerAnalytics(dvr::UString const& name);
    // Attaches every analytics object of the core that belongs to the camera (belongsToCamera).
    // Takes the mutex once per object.
    void queryMyAnalytics(dvrCamera const* camera);
    // Empties the four lists (AnalyticsContainer::clear).
    void unregisterMyAnalytics();
    // False for a tamper detector while one is listed; true otherwise.
    bool canAddAnalytics(analytics::Type type);

    // The live objects of each list, in list order.
    std::vector<dvrSharedObject<analytics::MotionDetector_Object>> getMotionDetectors();
    std::vector<dvrSharedObject<analytics::MotionAnalyzer_Object>> getMotionAnalyzers();
    std::vector<dvrSharedObject<analytics::TripWire_Object>> getTripwires();
    std::vector<dvrSharedObject<analytics::TamperDetector_Object>> getTamperDetector();
    analytics::AnalyticsContainer& container() { return m_container; }

    // A copy of area id (0 to 9); an area without points and with id -1 for any other id.
    analytics::ROI getArea(int id) const;
    // Copies of all areas in id order, free ones included.
    std::vector<analytics::ROI> getAreas() const;
    // Runs change on area id under the area lock; false, nothing run, for an id outside 0 to 9.
    bool changeArea(int id, std::function<void(analytics::ROI&)> const& change);
    // Areas with at least one point.
    int validRoiCount() const;
    // The number of areas: areaCount on every camera.
    int roiCount() const { return areaCount; }
    // The id of the first area without points, -1 when every area has some.
    int getNextFreeRoiId() const;
    // Whether an attached object watches the area.
    bool isAreaInUse(int id);

private:
    analytics::AnalyticsContainer m_container;
    mutable std::mutex m_areaLock;
    std::array<analytics::ROI, areaCount> m_areas; // guarded by m_areaLock
};

// Deletes every analytics object still attached to a camera, in the order motion detectors, motion
// analyzers, trip wires, tamper detectors: a "del" console line with the object's name as its one
// parameter, queued with the system's rights, so that a camera going away never re-enters the core
// from its destructor. The camera's destructor calls it.
void deleteCameraAnalytics(AnalyticsAPI& analytics);
