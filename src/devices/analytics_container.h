// analytics::AnalyticsContainer: a camera's lists of the analytics objects attached to it, one list
// per kind, under one mutex.
#pragma once

#include "devices/analytics_motion_analyzer.h"
#include "devices/analytics_motion_detector.h"
#include "devices/analytics_tamper_detector.h"
#include "devices/analytics_trip_wire.h"
#include "runtime/shared_object.h"
#include "runtime/weak_shared_object.h"

#include <mutex>
#include <vector>

namespace analytics {

// The four lists of attached objects, one per kind, in order of first registration. Entries are weak
// handles: the object tree owns the objects, and a deleted object leaves an expired entry, which
// every walk skips and cleanInvalids drops.
//
// The mutex (not recursive) guards the lists: registration holds it on the command thread or a
// recorder link's thread, the camera's motion step on the capture thread for each walk, the list
// getters of AnalyticsAPI while they copy. Objects run inside a walk take their own locks inside it,
// never the reverse, and nobody calls the container's operations while holding it. Owned by the
// camera's AnalyticsAPI. Any thread.
class AnalyticsContainer {
public:
    template <typename T> using List = std::vector<dvrWeakSharedObject<T>>;

    // Drops the expired entries of all four lists; the others keep their order.
    void cleanInvalids();
    // Empties the four lists, tamper detectors included: a camera that is replaced lets go of every
    // object, which the new camera then takes up again; the objects themselves are not touched.
    void clear();
    // Whether a live motion detector, motion analyzer or trip wire is linked to the area (tamper
    // detectors watch the whole picture and are not asked).
    bool isAreaInUse(int areaId);
    // Whether a live object of the kind is enabled; false for None and values outside the kinds.
    bool isEnabled(Type kind);

    // Runs run(object) for each live object of list, in list order, holding the mutex throughout.
    // An object for which belongs(object) is false, because it has been moved to another camera,
    // leaves the list instead of running. list must be one of this container's lists.
    template <typename T, typename Belongs, typename Run>
    void walk(List<T>& list, Belongs const& belongs, Run const& run)
    {
        std::lock_guard<std::mutex> const locker(m_mutex);
        for (auto entry = list.begin(); entry != list.end();) {
            dvrSharedObject<T> const object = entry->get();
            if (object && !belongs(*object)) {
                entry = list.erase(entry);
                continue;
            }
            if (object)
                run(*object);
            ++entry;
        }
    }

    std::mutex& mutex() { return m_mutex; }
    // The lists; hold mutex() while reading or changing them.
    List<MotionDetector_Object>& motionDetectors() { return m_motionDetectors; }
    List<MotionAnalyzer_Object>& motionAnalyzers() { return m_motionAnalyzers; }
    List<TripWire_Object>& lineDetectors() { return m_lineDetectors; }
    List<TamperDetector_Object>& tamperDetectors() { return m_tamperDetectors; }

private:
    std::mutex m_mutex;
    List<MotionDetector_Object> m_motionDetectors; // guarded by m_mutex
    List<MotionAnalyzer_Object> m_motionAnalyzers; // guarded by m_mutex
    List<TripWire_Object> m_lineDetectors;         // guarded by m_mutex
    List<TamperDetector_Object> m_tamperDetectors; // guarded by m_mutex
};

} // namespace analytics
