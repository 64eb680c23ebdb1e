// Coverage from the time-lookup rows of an index database.
#include "database/time_lookup.h"

#include "database/db_sql.h"
#include "database/record_search_query.h"
#include "database/record_source_database.h"
#include "database/time_lookup_layout.h"
#include "objects/core_services.h"
#include "runtime/notify_flag.h"
#include "tools/abort_checker.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>

// Answers two questions from the time-lookup rows of one index database: which ranges of seconds
// hold recordings, and which recorded second lies nearest to a given one. Coverage picks one
// level, runs one query and joins the bucket starts into ranges. A seek takes the first row of a
// query at the finest level or, with an area search, walks the coarsest buckets and looks inside
// each. Both need the level set that the constructor fills, and both check the recording right
// first. The reader at the end offers a lookup to playback through an interface.
dvrTimeLookup::dvrTimeLookup(dvrSharedObject<dvrDB_sql> const& index) : database(index)
{
    init();
}

// The notification goes out while the observers are still attached and the members still exist;
// detaching first would leave nobody to hear it.
dvrTimeLookup::~dvrTimeLookup()
{
    notify(DVR_NOTIFY_DESTROYED);
    detachObservers();
}

// A second call changes nothing, because the set drops duplicates. Its ascending order is what
// lets the seek take the first element as the finest level and the last as the coarsest.
bool dvrTimeLookup::init()
{
    levels.insert(dvrTimeLookupLayout::s_defaultLevels.begin(), dvrTimeLookupLayout::s_defaultLevels.end());
    return isInitialized();
}

dvrSharedObject<dvrTimeLookup::AreaSet> dvrTimeLookup::getTimeBuffer(dvrSharedObject<AreaSet>& out, long resolution,
                                                                     dvrRecordSearch const& search,
                                                                     TemporalDirection direction,
                                                                     dvrAbortChecker* abort)
{
    // An empty handle of the caller gets a new set here, so the result is never an empty handle,
    // even when the checks below return early.
    if (!out)
        out.attach(new AreaSet);
    if (!dvr::loginHasRights(dvr::US("c_rec")) || search.getCameras().empty())
        return out;
    // The first level above the resolution, so the one before it is the largest that fits: 59
    // finds 60 and steps back to 15. For 0 the first level is already too large and there is
    // nothing to step back to.
    auto const above = levels.upper_bound(resolution);
    if (above == levels.begin())
        return out;
    long const level = *std::prev(above);
    getTimeBufferRecursively(level, level, search, direction, *out, abort);
    return out;
}

dvrSharedObject<dvrTimeLookup::AreaSet> dvrTimeLookup::getTimeBuffer(long resolution, dvrRecordSearch const& search,
                                                                     TemporalDirection direction,
                                                                     dvrAbortChecker* abort)
{
    dvrSharedObject<AreaSet> out(new AreaSet);
    return getTimeBuffer(out, resolution, search, direction, abort);
}

void dvrTimeLookup::getTimeBufferRecursively(long level, long /*finest*/, dvrRecordSearch const& search,
                                             TemporalDirection direction, AreaSet& set, dvrAbortChecker* abort)
{
    if (!database)
        return;
    dvrDBTimeQuery query(search, level, direction, true);
    database->executeQuery(query);
    dvrDBOperation::ErrorCode const code = query.getErrorCode();
    // A statement stopped by the abort still delivered its first buckets; any other failure, an
    // interrupt among them, leaves the level out.
    if (code != dvrDBOperation::DB_OK && code != dvrDBOperation::DB_ABORT)
        return;
    std::vector<std::int32_t> const& times = query.m_times;
    // Joins starts into runs and inserts a run once a gap follows. At level 60 the starts 120, 180
    // and 300 give 120 to 240, then 300 to 360. Equal starts, as from two cameras, fall into the
    // open run.
    auto const visit = [&](auto first, auto last) {
        bool open = false;
        long runBegin = 0;
        long runEnd = 0;
        for (auto value = first; value != last; ++value) {
            if (abort != nullptr && abort->checkForAbort())
                break;
            long const start = *value;
            if (open && start <= runEnd) {
                runEnd = std::max(runEnd, start + level);
                continue;
            }
            if (open)
                set.insertArea(runBegin, runEnd);
            open = true;
            runBegin = start;
            runEnd = start + level;
        }
        // The last run has no later start to close it; this also keeps what was joined before an
        // abort.
        if (open)
            set.insertArea(runBegin, runEnd);
    };
    // The joining relies on ascending starts, so a backward result is read from its end. In
    // descending order 180 would count as touching the run begun at 300 and be lost.
    if (direction == BACKWARD)
        visit(times.rbegin(), times.rend());
    else
        visit(times.begin(), times.end());
}

long dvrTimeLookup::seekNext(long time, dvrRecordSearch const& search, TemporalDirection direction)
{
    if (!dvr::loginHasRights(dvr::US("c_rec")))
        return time;
    // Masks matter only to an area search. Without one the finest level answers with a single row,
    // so the walk over coarse buckets is skipped.
    bool const motion = std::any_of(search.getCameras().begin(), search.getCameras().end(),
                                    [](auto const& camera) { return camera.second.areaSearch; });
    long const finest = *levels.begin();
    return seekNextRecursively(motion ? *levels.rbegin() : finest, finest, time, search, direction);
}

long dvrTimeLookup::seekNextRecursively(long level, long finest, long time, dvrRecordSearch const& search,
                                        TemporalDirection direction)
{
    if (!database)
        return time;
    // Seconds are the 32-bit seconds of dvrTime; a window edge beyond them is clamped, not wrapped.
    auto const seconds = [](long value) {
        return dvrTime(static_cast<std::int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX)), 0);
    };
    dvrRecordSearch window = search;
    if (direction == FORWARD) {
        // At a coarse level the window starts at the bucket holding time, rounded down: 7250 at
        // level 3600 gives 7200. Division truncates towards zero, so a negative time with a
        // remainder needs one bucket less: -10 gives -3600.
        long const from = level == finest ? time + 1 : level * (time / level - (time % level < 0 ? 1 : 0));
        window.begin = std::max(search.begin, seconds(from));
    } else {
        window.end = std::min(search.end, seconds(time));
    }
    // Counts over the whole walk and is not reset when the window moves on.
    int failures = 0;
    // With 3800 and a zone recorded at 3700 and 7310, the forward walk meets bucket 3600, finds
    // nothing after 3800 in it, moves the window to 3601, meets bucket 7200 and returns 7310.
    for (;;) {
        dvrDBSeekNextQuery query(window, level, direction);
        database->executeQuery(query);
        if (query.getErrorCode() != dvrDBOperation::DB_OK) {
            // A query that failed after delivering a value (the database was busy) runs again.
            if (query.m_times.empty() || ++failures > s_seekRetries)
                return time;
            continue;
        }
        if (query.m_times.empty())
            return time;
        long const bucket = query.m_times.front();
        if (level == finest)
            return bucket;
        dvrRecordSearch inside = search;
        if (direction == FORWARD) {
            // Starts after time, so that the second the seek began from is not found again.
            inside.begin = seconds(std::max(time + 1, bucket));
            inside.end = seconds(bucket + level);
        } else {
            inside.begin = seconds(bucket);
            inside.end = seconds(std::min(bucket + level, time));
        }
        // Runs at the finest level, so it goes no deeper. Passing the original time makes its
        // return mean that the bucket held no match.
        long const found = seekNextRecursively(finest, finest, time, inside, direction);
        if (found != time)
            return found;
        // Nothing of the bucket lies on the searched side of time: go past it.
        if (direction == FORWARD)
            window.begin = seconds(bucket + 1);
        else
            window.end = seconds(bucket);
    }
}

void dvrTimeLookup::interrupt()
{
    if (dvrSharedObject<dvrDB_sql> const db = database)
        db->interrupt();
}

namespace dvr {

namespace {

class IndexTimeLookupReader final : public TimeLookupReader {
public:
    explicit IndexTimeLookupReader(dvrSharedObject<dvrDB_sql> const& database) : m_lookup(database) {}

    void addCoverage(dvrAreaSet<long>& coverage, long resolution, dvrRecordSearch const& search,
                     TemporalDirection direction, dvrAbortChecker* abort) override
    {
        // The lookup writes to a set behind a shared handle, while the caller's set is a plain
        // reference, so the ranges are gathered apart and then united with it.
        dvrSharedObject<dvrAreaSet<long>> out(new dvrAreaSet<long>);
        m_lookup.getTimeBuffer(out, resolution, search, direction, abort);
        coverage |= *out;
    }
    long seekNext(long time, dvrRecordSearch const& search, TemporalDirection direction) override
    {
        return m_lookup.seekNext(time, search, direction);
    }
    void interrupt() override { m_lookup.interrupt(); }

private:
    dvrTimeLookup m_lookup;
};

} // namespace

std::unique_ptr<TimeLookupReader> IndexTimeLookups::open(dvrRecordSource const& source)
{
    dvrSharedObject<dvrDB_sql> const database = createRecordSourceDB(source, nullptr);
    if (!database)
        return nullptr;
    return std::make_unique<IndexTimeLookupReader>(database);
}

} // namespace dvr
