// dvr::TimeLookupFillerTask: brings the recording index's time-lookup rows into the layout the global
// setting "useexternaltimelookupdb" asks for and fills them for what was recorded before; and
// dvr::MultiFillerBlocker, which lets one filler work at a time.
#pragma once

#include "database/time_lookup_layout.h"
#include "runtime/shared_object.h"
#include "runtime/task.h"
#include "text/ustring.h"
#include "tools/abort_checker.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class dvrDB_sql;

namespace dvr {

// Held by a filler for its whole run: built, it aborts the filler that works now and waits until that
// one has finished, then marks its own filler as the one that works; destroyed, it clears the mark.
// So at most one filler works at any time, the newest always wins, and fillers made at the same
// moment take over one after another, each aborting the one before. Built and destroyed on the same
// thread (the filler's worker).
class MultiFillerBlocker {
public:
    explicit MultiFillerBlocker(Abortable* filler);
    ~MultiFillerBlocker();
    MultiFillerBlocker(MultiFillerBlocker const&) = delete;
    MultiFillerBlocker& operator=(MultiFillerBlocker const&) = delete;

private:
    static std::recursive_mutex s_runningInstanceCS; // guards s_runningInstance
    static std::recursive_mutex s_runningSection;    // held by the filler that works
    static Abortable* s_runningInstance;             // the filler that works; null when none
};

// One run over a recording index (priority 0, on a worker of the core's scheduler):
//   1. erases the layout that is not wanted, 1000 s (from its oldest level-1 second) per transaction;
//   2. sets up the wanted layout in one transaction, and only once that has committed switches the
//      process's layout flag to it, under the flag's write lock;
//   3. starts at the earliest level-1 second of the index (redoing it), or above the newest Datum row
//      when the index is empty;
//   4. walks the Datum rows backwards from there in batches of at least 1000 rows (more when one
//      second holds more), one transaction each, writing the buckets of all seven levels with the OR
//      of their frames' masks merged into the rows stored at the boundary.
// Before each erase chunk and each batch it waits for the running store's writer to have nothing
// queued (up to 1 s per wait, as often as needed), so recording goes first. "timelookupfillerexecuting"
// is 1 while it works and "timelookuprebuildstate" tells the second it works at ("Erasing %s..." and
// "Writing %s...", local date and time). Rows written by earlier batches stay when a run ends early; a
// later run resumes at the earliest indexed second.
//
// abort may be called from any thread: it sets the flag the run polls between its steps and
// interrupts the statement running on the connection; a batch whose Datum query ran while the abort
// came writes nothing. The task owns its connection, which no other user shares.
class TimeLookupFillerTask : public Task, public Abortable, public dvrAbortChecker {
public:
    // The creation statement of the single-table layout, which the start-up check also runs.
    static constexpr char const* sc_createTimeLookupQuery = dvrTimeLookupLayout::sc_createTimeLookupQuery;
    // The Datum rows of a batch at the start; the limit doubles while a full batch lies in one second.
    static constexpr std::uint32_t sc_initialBatchRows = 1000;
    // Seconds erased per transaction.
    static constexpr std::int64_t sc_eraseSeconds = 1000;

    // separate: the per-level layout is wanted, else the single table.
    TimeLookupFillerTask(dvrSharedObject<dvrDB_sql> database, bool separate);
    ~TimeLookupFillerTask() override;

    void execute() override;
    void abort() override;
    bool checkForAbort() override;

    // The progress text: format ("Erasing %s..." or "Writing %s...", translated) with the second as
    // local date and time ("%x %X" in the process's locale).
    static UString progressText(char const* format, std::int64_t second);

private:
    class Run;

    dvrSharedObject<dvrDB_sql> m_database;
    std::atomic<bool> m_aborted = false;
    bool const m_separate;
};

} // namespace dvr
