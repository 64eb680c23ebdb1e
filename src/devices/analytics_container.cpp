// The lists of a camera's attached analytics objects.
#include "devices/analytics_container.h"

#include <algorithm>

namespace analytics {

namespace {

template <typename T> void dropExpired(AnalyticsContainer::List<T>& list)
{
    // A null handle means the object is gone. The caller must hold the mutex, as for the other
    // helpers here.
    std::erase_if(list, [](dvrWeakSharedObject<T> const& entry) { return !entry.get(); });
}

template <typename T> bool watches(AnalyticsContainer::List<T> const& list, int areaId)
{
    return std::any_of(list.begin(), list.end(), [areaId](dvrWeakSharedObject<T> const& entry) {
        // The strong handle keeps the object alive while it is asked. The question runs under the
        // container's mutex, so getLinkedAreaId must not call back into the container.
        dvrSharedObject<T> const object = entry.get();
        return object && object->getLinkedAreaId() == areaId;
    });
}

template <typename T> bool checkIfEnabled(AnalyticsContainer::List<T> const& list)
{
    return std::any_of(list.begin(), list.end(), [](dvrWeakSharedObject<T> const& entry) {
        dvrSharedObject<T> const object = entry.get();
        return object && object->isEnabled();
    });
}

} // namespace

void AnalyticsContainer::cleanInvalids()
{
    std::lock_guard<std::mutex> const locker(m_mutex);
    dropExpired(m_motionDetectors);
    dropExpired(m_motionAnalyzers);
    dropExpired(m_lineDetectors);
    dropExpired(m_tamperDetectors);
}

void AnalyticsContainer::clear()
{
    // One lock spans all four lists, so no other thread finds some emptied and others still
    // filled.
    std::lock_guard<std::mutex> const locker(m_mutex);
    m_motionDetectors.clear();
    m_motionAnalyzers.clear();
    m_lineDetectors.clear();
    m_tamperDetectors.clear();
}

bool AnalyticsContainer::isAreaInUse(int areaId)
{
    std::lock_guard<std::mutex> const locker(m_mutex);
    // The three lists are asked under one lock and the search stops at the first match, so the
    // answer describes a single moment.
    return watches(m_motionDetectors, areaId) || watches(m_motionAnalyzers, areaId) || watches(m_lineDetectors, areaId);
}

bool AnalyticsContainer::isEnabled(Type kind)
{
    std::lock_guard<std::mutex> const locker(m_mutex);
    // There is no default label; None and values outside the kinds fall through to the false at
    // the end.
    switch (kind) {
    case Type::MotionDetector:
        return checkIfEnabled(m_motionDetectors);
    case Type::MotionAnalyzer:
        return checkIfEnabled(m_motionAnalyzers);
    case Type::TripWire:
        return checkIfEnabled(m_lineDetectors);
    case Type::TamperDetector:
        return checkIfEnabled(m_tamperDetectors);
    case Type::None:
        break;
    }
    return false;
}

} // namespace analytics
