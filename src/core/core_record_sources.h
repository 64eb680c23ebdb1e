// dvrCoreRecordSources: the places recordings are read from, with the plate objects kept per place.
#pragma once

#include "records/record_source.h"
#include "runtime/shared_object.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

class dvrSettingSet;

namespace dvr {
class PlateGroups;
class VehicleArea;
} // namespace dvr

// The record sources of the core (dvrCore), which owns them, and the vehicle-area tracker and permit
// groups made for each source on first request. Any thread.
//
// Locks, none nested and none held while anything is told: recordSourcesMutex serialises the writers
// of the list, which is copy-on-write (readers take a handle without it); vehicleAreasMutex guards
// the trackers and plateGroupsMutex the permit groups, each held while one is looked up or made. The
// core notifies the list's changes itself, after the lock is let go.
class dvrCoreRecordSources {
public:
    using List = std::vector<dvrRecordSource>;

    // settings (the global settings; not owned, may be null) gives the trackers' mode.
    explicit dvrCoreRecordSources(dvrSettingSet const* settings);
    ~dvrCoreRecordSources();
    dvrCoreRecordSources(dvrCoreRecordSources const&) = delete;
    dvrCoreRecordSources& operator=(dvrCoreRecordSources const&) = delete;

    // A handle on the list that never changes. Sources are the same when their text forms are equal.
    dvrSharedObject<List const> list() const { return sources; }
    // Appends the source; false, changing nothing, when it is listed already.
    bool add(dvrRecordSource const& source);
    // Unlists the source; false when it was not listed.
    bool remove(dvrRecordSource const& source);
    // Empties the list; false when it was empty.
    bool removeAll();

    // The tracker of vehicles in the area of the source, made on first request with the mode of the
    // global setting "anprareastay_for_unknown" (1 on, 0 off); same object for equal sources.
    dvr::VehicleArea* vehicleArea(dvrRecordSource const& source);
    // The permit groups of the source, made on first request.
    dvr::PlateGroups* plateGroups(dvrRecordSource const& source);
    // Deletes the trackers, then the permit groups (the core's shut-down).
    void clearPlateObjects();

private:
    dvrSettingSet const* const settings;

    std::mutex recordSourcesMutex;       // serialises the writers of sources
    dvrSharedObject<List const> sources; // never empty
    std::mutex vehicleAreasMutex;
    std::map<dvrRecordSource, std::unique_ptr<dvr::VehicleArea>> areas; // guarded by vehicleAreasMutex
    std::mutex plateGroupsMutex;
    std::map<dvrRecordSource, std::unique_ptr<dvr::PlateGroups>> groups; // guarded by plateGroupsMutex
};
