// dvrTimeLookupLayout: how the recording index keeps its time-lookup rows, which the SQL layer must
// know to rewrite queries written for the single table.
#pragma once

#include "records/time_lookups.h"
#include "runtime/mutex.h"

#include <array>
#include <atomic>
#include <cstdint>

// The recording store switches s_separateTimeLookupTables on while the recording index keeps its
// time-lookup rows in one table per level ("TimeLookup" followed by the level, in the attached
// time-lookup databases) instead of one TimeLookup table with a level column. It changes the flag
// only under the exclusive lock of s_separateTimeLookupTablesMutex; a recording-index statement runs
// under its shared lock, so the layout cannot change under a running query.
class dvrTimeLookupLayout {
public:
    // The seven time-lookup levels in seconds, in order; each has its own database
    // ("timelookup<level>.db") attached to the recording index.
    static constexpr std::array<std::int32_t, 7> s_defaultLevels = dvr::timeLookupLevels;

    static std::atomic<bool> s_separateTimeLookupTables;
    static dvrMutex s_separateTimeLookupTablesMutex;
};
