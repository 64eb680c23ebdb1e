// dvrBackupTask: copies the recordings of a record search into a backup folder, or imports them into
// the recorder's own store.
#pragma once

#include "backup/progressive.h"
#include "database/record_search.h"
#include "records/record_source.h"
#include "runtime/shared_object.h"
#include "runtime/task.h"
#include "text/ustring.h"
#include "tools/abort_checker.h"
#include "tools/camera_id.h"
#include "tools/time.h"

#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>

class dvrDB_sql;
class dvrFileSystem;
struct dvrDatum;
class dvrDBDatumQuery;

// A task of the task scheduler that copies recordings out of a record source (the own store, a linked
// recorder's, an earlier backup folder) into a target: a new backup folder (its own "index.db" with
// the recording-index tables and a TimeLookup table, and page files in partitions "a" to "y", which a
// backup device plays later), or, for an empty target folder, the recorder's own store (an import,
// only for a login with the right "c_recimport").
//
// The search (time window, cameras with optional motion areas) decides which recorded seconds are
// wanted; the cameras set decides whose frames are copied in those seconds. Only cameras that the
// task's login may see (the right "c_rec" and the frame reading services' camera rights for the
// source) take part in either; the rest are dropped before anything is read.
//
// The copy walks the wanted seconds in chunks of 60 s: for each chunk the index rows of the cameras are
// read, each row's frames read from the source and queued into the target store, whose writer and
// inserter threads write them. Before each recorded stretch a camera whose first frame there is not a
// keyframe gets its frames from the keyframe before on (the lead-in), but never frames this run copied
// already for it: the lead-in starts 1 ms after the last frame copied for that camera.
//
// Progress counts copied seconds against the recorded seconds of the search (getProgressMax); the
// stage text tells what runs ("Initializing", "Gathering data", "Copying frames"). A query or frame
// read that fails asks the observers through DVR_NOTIFY_ERROR whether to retry ("Retry") or go on
// without it ("Ignore", chosen when nobody answers).
//
// Threads: made on any thread; execute runs on one scheduler worker under the login captured at
// construction and raises DVR_NOTIFY_CHANGED and DVR_NOTIFY_ERROR there; abort, checkForAbort and the
// counters from any thread; the stage text under its own lock.
class dvrBackupTask : public dvr::Task, public dvr::Progressive, public dvr::Abortable, public dvrAbortChecker {
public:
    // Seconds per chunk of the copy.
    static constexpr long s_chunkSeconds = 60;

    dvrBackupTask(dvrRecordSearch const& search, std::set<dvrCameraID> const& cameras, dvrRecordSource const& source,
                  dvr::UString const& targetFolder, int priority);
    ~dvrBackupTask() override;

    // The whole backup; every outcome goes to the log, the counters, the prompts and the user log.
    void execute() override;
    std::int32_t getProgress() const override { return m_progress.load(); }
    std::int32_t getProgressMax() const override { return m_progressMax.load(); }
    // Sets the abort flag and interrupts the query running on the source's index.
    void abort() override;
    bool checkForAbort() override { return m_aborted.load(); }

    wxString getStage() const;
    // True when the last run ended on an error before copying: the target's index could not be made
    // or the source's index could not be opened (both logged).
    bool hasFailed() const { return m_failed.load(); }

    // Asks the observers whether a failed step is to be tried again (true) or left out (false).
    bool retryDespiteError(wxString const& message);
    // Runs the query, asking to retry after a failure; true when it ended without an error. An abort
    // after a failure ends it without asking.
    bool runQuery(dvrDB_sql& database, dvrDBDatumQuery& query);

    // The copy of the wanted seconds (see the class comment).
    void copyRecordings(dvrRecordSearch const& search, std::set<dvrCameraID> const& cameras,
                        dvrRecordSource const& source, dvrSharedObject<dvrDB_sql> const& sourceDatabase,
                        dvrFileSystem& target);
    // Reads every row's frames from the source and queues them into the target; with countProgress,
    // each step up of the rows' seconds and the end of the list add one to the progress.
    void copyFrames(std::deque<dvrDatum> const& rows, dvrRecordSource const& source, dvrFileSystem& target,
                    bool countProgress);

private:
    void setStage(char const* text);
    void setProgress(std::int32_t progress, std::int32_t maximum);
    void addProgress();
    // Creates the backup folder and its index database; the store writing into it, or null (logged).
    dvrFileSystem* createBackupStore();
    // The search and cameras reduced to what the task's login may see of the source.
    void dropHiddenCameras(dvrRecordSearch& search, std::set<dvrCameraID>& cameras) const;
    void logBackup() const;

    dvrRecordSearch const m_search;
    std::set<dvrCameraID> const m_cameras;
    dvrRecordSource const m_source;
    dvr::UString const m_targetFolder;
    // Kept until the task goes; abort interrupts through a copy taken under its lock.
    dvrSharedObject<dvrDB_sql> m_sourceDatabase;
    std::atomic<std::int32_t> m_progress{0};
    std::atomic<std::int32_t> m_progressMax{0};
    mutable std::mutex m_stageLock;
    wxString m_stage; // guarded by m_stageLock
    std::atomic<bool> m_aborted{false};
    std::atomic<bool> m_failed{false};
    // Per camera the capture time of the last frame this run queued (worker only).
    std::map<dvrCameraID, dvrTime> m_lastCopied;
};
