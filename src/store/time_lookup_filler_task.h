// dvr::TimeLookupFillerTask: rebuilds the recording index's time-lookup rows from its Datum rows.
#pragma once

#include "runtime/shared_object.h"
#include "runtime/task.h"

class dvrDB_sql;

namespace dvr {

// Rebuilds the time-lookup rows of a recording index: for each level (1, 5, 15, 60, 300, 900 and
// 3600 s), camera and slot holding Datum rows one row with the OR of their motion masks, the rows the
// inserter writes live for indexed frames. With external the rows go to the per-level tables
// "TimeLookup" + level of the attached "timelookup" + level databases, else to main.TimeLookup; when
// it is done the task sets the store's layout flag to that choice under the layout's write lock, so
// the inserter and the SQL layer switch over together.
//
// The old rows are deleted with the first camera's rows; each camera is then written in its own
// transaction, so the rebuild of a large index never holds all of its rows in memory at once.
// Frames that follow a group's first frame, and the later seconds of long audio frames, have no
// Datum row of their own and so add no slots here.
//
// Runs once on a scheduler worker; owns its connection.
class TimeLookupFillerTask : public Task {
public:
    TimeLookupFillerTask(dvrSharedObject<dvrDB_sql> db, bool external);

    void execute() override;

    // The rebuild itself, on the calling thread; false when a transaction failed (the flag then
    // stays as it was).
    static bool fill(dvrDB_sql& db, bool external);

private:
    dvrSharedObject<dvrDB_sql> m_db;
    bool m_external;
};

} // namespace dvr
