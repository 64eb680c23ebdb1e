// dvr::TimeLookups: how playback reads the recorded seconds of a record source from its index
// database, which the SQL layer above it opens.
#pragma once

#include "records/record_search.h"
#include "runtime/area_set.h"
#include "runtime/service.h"

#include <array>
#include <cstdint>
#include <memory>

class dvrAbortChecker;
class dvrRecordSource;

namespace dvr {

// The lengths in seconds of the time-lookup levels the recording index keeps, finest first: one row
// per camera and bucket of each length that holds at least one recorded frame.
inline constexpr std::array<std::int32_t, 7> timeLookupLevels{1, 5, 15, 60, 300, 900, 3600};

// A time lookup opened over the index database of one record source, used by one task at a time.
class TimeLookupReader {
public:
    virtual ~TimeLookupReader() = default;

    // Adds to coverage the recorded seconds of the search's streams and time window, as whole buckets
    // of the largest level not above resolution (nothing below 1 s), merged where they touch and not
    // clipped to the window. Nothing without the calling login's right to recordings or for a search
    // without streams. An abort (the checker may be null) keeps what was added so far; an interrupted
    // read adds nothing.
    virtual void addCoverage(dvrAreaSet<long>& coverage, long resolution, dvrRecordSearch const& search,
                             TemporalDirection direction, dvrAbortChecker* abort) = 0;
    // The nearest recorded second of the search's streams inside its window after time (FORWARD) or
    // before it (BACKWARD), never time itself; time when there is none, without the calling login's
    // right to recordings, or when the index cannot be read. A lookup that cannot seek answers time.
    virtual long seekNext(long time, dvrRecordSearch const&, TemporalDirection) { return time; }
    // Stops the statement that addCoverage runs now, from any thread.
    virtual void interrupt() = 0;
};

// Opens time lookups. The SQL layer implements it and start-up installs it; tests install it or a
// fake. Any thread; the database is opened with the rights check of the calling thread's login.
class TimeLookups {
public:
    static constexpr char serviceName[] = "time lookups of record sources";
    static constexpr ServiceAbsence absence = ServiceAbsence::Fails;
    // Opens nothing.
    static TimeLookups& standIn();

    // A lookup over the source's index database; null when it cannot be opened.
    virtual std::unique_ptr<TimeLookupReader> open(dvrRecordSource const& source) = 0;

protected:
    ~TimeLookups() = default;
};

} // namespace dvr
