// dvrTimeLookup: the recorded seconds of a record search, read from the time-lookup rows of an index
// database; and dvr::IndexTimeLookups, through which playback opens one for a record source.
#pragma once

#include "database/time_lookup_layout.h"
#include "records/record_search.h"
#include "records/time_lookups.h"
#include "runtime/area_set.h"
#include "runtime/notifier.h"
#include "runtime/observer.h"
#include "runtime/shared_object.h"

#include <set>

class dvrAbortChecker;
class dvrDB_sql;

// Reads the time-lookup rows of one index database: per level L one row per camera and L-second
// bucket [time_s, time_s + L) that holds a recorded frame, with the union of its frames' motion
// masks. Coverage is a set of half-open second ranges built from whole buckets.
//
// Used by one thread at a time (the task or request that made it); holds no lock of its own, the
// database serialises its own statements. Observers hear DVR_NOTIFY_DESTROYED when it goes.
class dvrTimeLookup : public dvrNotifier, public dvrObserver {
public:
    using AreaSet = dvrAreaSet<long>;
    // The level lengths in seconds, finest first.
    static constexpr auto s_defaultLevels = dvrTimeLookupLayout::s_defaultLevels;
    // How often a seek runs a query again that failed after delivering a value (a busy or locked
    // database) before it gives up with the time it started from.
    static constexpr int s_seekRetries = 16;

    // Shares the database handle (which may be empty) and fills the levels.
    explicit dvrTimeLookup(dvrSharedObject<dvrDB_sql> const& database);
    ~dvrTimeLookup() override;
    dvrTimeLookup(dvrTimeLookup const&) = delete;
    dvrTimeLookup& operator=(dvrTimeLookup const&) = delete;

    // Fills the levels from dvrTimeLookupLayout::s_defaultLevels; true when there are any.
    bool init();
    bool isInitialized() const { return !levels.empty(); }
    std::set<long> getLevels() const { return levels; }

    // Adds the coverage of the search's streams and window to the set held by out and returns
    // another handle of that set: whole buckets of the largest level not above resolution, merged
    // where they touch and not clipped to the window; the set's earlier contents stay. Adds nothing
    // when the calling login lacks the right "c_rec", the search names no stream, the resolution is
    // below the smallest level, there is no database or the query fails (an interrupted statement
    // too). An abort (the checker may be null) keeps the buckets read so far.
    dvrSharedObject<AreaSet> getTimeBuffer(dvrSharedObject<AreaSet>& out, long resolution,
                                           dvrRecordSearch const& search, TemporalDirection direction,
                                           dvrAbortChecker* abort);
    // The same into a new set.
    dvrSharedObject<AreaSet> getTimeBuffer(long resolution, dvrRecordSearch const& search, TemporalDirection direction,
                                           dvrAbortChecker* abort);
    // Reads level into set (finest is the finest level of the walk; only one level is read here).
    void getTimeBufferRecursively(long level, long finest, dvrRecordSearch const& search, TemporalDirection direction,
                                  AreaSet& set, dvrAbortChecker* abort);

    // The nearest recorded second after time (FORWARD) or before it (BACKWARD) of the search's streams
    // inside its window; time itself when there is none, the calling login lacks the right "c_rec",
    // there is no database or the query fails. With an area search on some stream the hours whose
    // motion matches are found first and searched second by second; otherwise it is one query at
    // the one-second level.
    long seekNext(long time, dvrRecordSearch const& search, TemporalDirection direction);
    long seekPrev(long time, dvrRecordSearch const& search) { return seekNext(time, search, BACKWARD); }
    // The seek walk at level, descending to finest inside each matching bucket (see seekNext).
    long seekNextRecursively(long level, long finest, long time, dvrRecordSearch const& search,
                             TemporalDirection direction);

    // Stops the statement running on the database, from any thread.
    void interrupt();

    using dvrObserver::receiveNotify;
    // A time lookup over a database ignores every notification.
    void receiveNotify(dvrNotifier*, dvrNotifyFlag) override {}

private:
    std::set<long> levels;
    dvrSharedObject<dvrDB_sql> database;
};

namespace dvr {

// The time lookups of record sources over their index databases (createRecordSourceDB), for
// playback's coverage tasks. Installed by start-up; stateless, any thread.
class IndexTimeLookups final : public TimeLookups {
public:
    std::unique_ptr<TimeLookupReader> open(dvrRecordSource const& source) override;
};

} // namespace dvr
