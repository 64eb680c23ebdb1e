// The core's record sources, copy-on-write, and the plate objects made per source.
#include "core/core_record_sources.h"

#include "objects/setting_set.h"
#include "plates/plate_groups.h"
#include "plates/vehicle_area.h"

#include <utility>

dvrCoreRecordSources::dvrCoreRecordSources(dvrSettingSet const* settings_)
    : settings(settings_), sources(new List)
{
}

dvrCoreRecordSources::~dvrCoreRecordSources() = default;

bool dvrCoreRecordSources::add(dvrRecordSource const& source)
{
    std::lock_guard const lock(recordSourcesMutex);
    dvrSharedObject<List const> const current = sources;
    auto* const list = new List;
    if (current) {
        for (dvrRecordSource const& listed : *current) {
            if (listed == source) {
                delete list;
                return false;
            }
        }
        *list = *current;
    }
    list->push_back(source);
    sources.attach(list);
    return true;
}

bool dvrCoreRecordSources::remove(dvrRecordSource const& source)
{
    bool removed = false;
    std::lock_guard const lock(recordSourcesMutex);
    dvrSharedObject<List const> const current = sources;
    auto* const list = new List;
    if (current)
        for (dvrRecordSource const& listed : *current) {
            if (listed == source)
                removed = true;
            else
                list->push_back(listed);
        }
    if (removed)
        sources.attach(list);
    else
        delete list;
    return removed;
}

bool dvrCoreRecordSources::removeAll()
{
    std::lock_guard const lock(recordSourcesMutex);
    dvrSharedObject<List const> const current = sources;
    if (!current || current->empty())
        return false;
    sources.attach(new List);
    return true;
}

dvr::VehicleArea* dvrCoreRecordSources::vehicleArea(dvrRecordSource const& source)
{
    std::lock_guard lock(vehicleAreasMutex);
    auto const found = areas.find(source);
    if (found != areas.end())
        return found->second.get();
    bool const forUnknown = settings != nullptr && settings->getB(dvr::US("anprareastay_for_unknown"));
    std::unique_ptr<dvr::VehicleArea> area(dvr::VehicleArea::create(source, forUnknown ? 1 : 0));
    return areas.emplace(source, std::move(area)).first->second.get();
}

dvr::PlateGroups* dvrCoreRecordSources::plateGroups(dvrRecordSource const& source)
{
    std::lock_guard lock(plateGroupsMutex);
    auto const found = groups.find(source);
    if (found != groups.end())
        return found->second.get();
    return groups.emplace(source, std::make_unique<dvr::PlateGroups>(source)).first->second.get();
}

void dvrCoreRecordSources::clearPlateObjects()
{
    {
        std::lock_guard lock(vehicleAreasMutex);
        areas.clear();
    }
    {
        std::lock_guard lock(plateGroupsMutex);
        groups.clear();
    }
}
