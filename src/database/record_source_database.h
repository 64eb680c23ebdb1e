// dvr::RemoteSqlLinks and dvr::createRecordSourceDB: opening the index database of a record source,
// here or on another recorder.
#pragma once

#include "runtime/service.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"

class dvrAbortChecker;
class dvrDB_sql;
class dvrRecordSource;
class dvrRemoteSqlLink;

namespace dvr {

// Finds the link to the recorder a record source's location names. Implemented by the device layer
// (the client devices of linked recorders) and installed by start-up; a program without recorder links
// goes without it, and then no remote source can be opened. Any thread.
class RemoteSqlLinks {
public:
    static constexpr char serviceName[] = "recorder links of the SQL layer";
    static constexpr ServiceAbsence absence = ServiceAbsence::Allowed;
    // Knows no link.
    static RemoteSqlLinks& standIn();

    // The link of the client device that the location names; null when there is no such device or it
    // is not a recorder link. The link stays alive while the connection made on it observes it.
    virtual dvrRemoteSqlLink* findLink(UString const& location) = 0;

protected:
    ~RemoteSqlLinks() = default;
};

// Opens the index database of the source for its caller, with the rights check of the calling thread's
// login: the local recording index for the local store, "index.db" in the folder of a folder source,
// a remote connection to the recording index of another recorder. Empty when the file cannot be opened
// or no link answers for the location.
dvrSharedObject<dvrDB_sql> createRecordSourceDB(dvrRecordSource const& source, dvrAbortChecker* abortChecker);

} // namespace dvr
