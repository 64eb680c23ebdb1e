// dvr::ViewIndex: how a playback view's buffer fillers read the frame index rows and the frame cache of
// a record source, which the areas above the view answer.
#pragma once

#include "runtime/service.h"
#include "runtime/shared_object.h"

#include <memory>
#include <set>

class dvrDataIndex;
class dvrFrameCache;
class dvrRecordSearch;
class dvrRecordSource;

namespace dvr {

// The index database and the frame cache of record sources, for the view's buffer fillers. The
// camera area implements it over the SQL layer and start-up installs it; without it (tests of the
// view alone) no source has a database or a cache. Any thread; the database is opened with the rights
// check of the calling thread's login.
class ViewIndex {
public:
    static constexpr char serviceName[] = "index rows of playback views";
    static constexpr ServiceAbsence absence = ServiceAbsence::Allowed;
    // Opens no database and knows no cache.
    static ViewIndex& standIn();

    enum class Status { Done, Interrupted, Failed };

    // One opened index database, used by one filler thread at a time.
    class Connection {
    public:
        virtual ~Connection() = default;
        // Whether the filler may keep the connection for its next refill after a query that ended
        // Done: opening a local database costs far more than a refill's query (its schema is read
        // anew, its journal files made and removed), while a connection over a link must be opened
        // anew so that it never outlives its link.
        virtual bool reusable() const { return false; }
        // Adds the frame rows (Datum rows) of the search's streams and window, ascending in time, to
        // rows; an entry already there stays. Interrupted when interrupt stopped it (rows may hold
        // part of the answer), Failed on any other error.
        virtual Status readRows(dvrRecordSearch const& search, std::set<dvrDataIndex>& rows) = 0;
        // Stops the query that readRows runs now, from any thread.
        virtual void interrupt() = 0;
    };

    // The source's index database; null when it cannot be opened.
    virtual std::unique_ptr<Connection> open(dvrRecordSource const& source) = 0;
    // The source's current frame cache; empty when there is none.
    virtual dvrSharedObject<dvrFrameCache const> frameCache(dvrRecordSource const& source) = 0;

protected:
    ~ViewIndex() = default;
};

} // namespace dvr
