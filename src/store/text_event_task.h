// TextEventTask: stores a licence-plate reading in the event database and keeps the vehicle stays of
// the drive-in and drive-out cameras up to date.
#pragma once

#include "runtime/task.h"
#include "text/ustring.h"

#include <cstdint>

class dvrDB_sql;

// One licence plate read on a camera: time in seconds since 1970, the plate text as read, the name
// of the camera.
struct dvrPlateReading {
    std::int64_t time = 0;
    dvr::UString plate;
    dvr::UString camera;
    // The statement that stores the reading's PlateEvent row (the event's own, with its confidence
    // and corners); empty gives a row of time, plate and camera alone.
    dvr::UString statement;
};

// Stores one plate reading off the posting thread: opens its own connection to the recording index
// at the core's database path, updates the area stays (processPlate) and adds the PlateEvent row.
// The reading's TextEvent row goes with the inserter's transaction (dvrFileSystem::pushTextEvent),
// so the task writes none. Queued by dvrFileSystem::pushPlateReading on the core's task scheduler,
// which owns and deletes it; several may run at once on the workers, each on its own connection.
class TextEventTask : public dvr::Task {
public:
    explicit TextEventTask(dvrPlateReading reading);

    // Does nothing when the index cannot be opened (the reading is dropped).
    void execute() override;

    // processPlate, then the reading's PlateEvent row; a failed row is only logged.
    static void store(dvrDB_sql& db, dvrPlateReading const& reading);

    // In one exclusive transaction: a reading at a drive-in camera opens a stay (status 1) unless the
    // same plate was read at that camera at most 10 s before the previous reading of it (each repeat
    // restarts the 10 s); a reading at a drive-out camera closes the oldest open stay of a matching
    // plate (plateMatch) with status 2, exit time and camera, or, without one, adds a row of status
    // 2 with only exit time and camera; a camera of neither role changes nothing. A statement that
    // fails raises "recordingdb" (not for an interrupted or aborted one) and the next one runs;
    // when the role query fails the transaction is rolled back.
    static void processPlate(dvrDB_sql& db, dvr::UString const& plate, std::int64_t time, dvr::UString const& camera);

    // Forgets the readings remembered for the repeat test (tests start from a clean state).
    static void forgetRecentPlates();

private:
    dvrPlateReading m_reading;
};
