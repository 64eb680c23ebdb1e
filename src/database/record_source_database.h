// dvr::RemoteSqlLinks and dvr::createRecordSourceDB: opening the index database of a record source,
// here or on another recorder.
#pragma once

#include "runtime/service.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <set>

class dvrAbortChecker;
class dvrCameraID;
class dvrDB_sql;
class dvrRecordSource;
class dvrRemoteSqlLink;

namespace dvr {

class RecordIndexes;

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
// A remote recorder's index is opened only for a login with the right "c_rec": the remote recorder
// checks the link's login, not the calling one.
dvrSharedObject<dvrDB_sql> createRecordSourceDB(dvrRecordSource const& source, dvrAbortChecker* abortChecker);

// Adds to streams the streams (the Datum table's camera column, as dvrCameraID::toInt64 packs them)
// of the index db, with one single-row query per distinct stream ordered by
// camera, plus one, instead of a scan of the table. Nothing for a null db. A camera value that is
// not a whole signed 64-bit decimal number (a damaged or foreign index) is logged as an error and
// ends the scan with the streams found so far; a failed query ends it too.
void queryStreams(std::set<dvrCameraID>& streams, dvrDB_sql* db);
// Adds to cameras the video id (track 0) of each stream of the index db (queryStreams).
void queryCameras(std::set<dvrCameraID>& cameras, dvrDB_sql* db);

// The SQL layer's index databases of record sources, for start-up to install: each query opens the
// source's index (createRecordSourceDB, no abort checker) and closes it again.
RecordIndexes& recordSourceIndexes();

} // namespace dvr
