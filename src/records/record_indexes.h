// dvr::RecordIndexes: what a record source asks of its index database, which the SQL layer above the
// records opens.
#pragma once

#include "runtime/service.h"

#include <set>

class dvrCameraID;
class dvrRecordSource;

namespace dvr {

// The SQL layer implements it and start-up installs it; a program without it lists nothing. Any
// thread; the database is opened with the rights check of the calling thread's login.
class RecordIndexes {
public:
    static constexpr char serviceName[] = "index databases of record sources";
    static constexpr ServiceAbsence absence = ServiceAbsence::Allowed;
    // Lists nothing.
    static RecordIndexes& standIn();

    // Adds to streams every stream (video and audio ids) that has frame rows in the source's index;
    // nothing when the index cannot be opened.
    virtual void queryStreams(dvrRecordSource const& source, std::set<dvrCameraID>& streams) = 0;

protected:
    ~RecordIndexes() = default;
};

} // namespace dvr
