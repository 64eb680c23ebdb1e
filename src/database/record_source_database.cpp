// Opening the index database of a record source; the stand-in of the recorder links.
#include "database/record_source_database.h"

#include "database/database_rights.h"
#include "database/db_sql.h"
#include "database/db_sql_remote.h"
#include "database/db_query.h"
#include "records/record_indexes.h"
#include "records/record_source.h"
#include "tools/camera_id.h"

#include <wx/log.h>

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <string>

namespace dvr {

namespace {

class RemoteSqlLinksStandIn final : public RemoteSqlLinks {
public:
    dvrRemoteSqlLink* findLink(UString const&) override { return nullptr; }
};

class SourceIndexes final : public RecordIndexes {
public:
    void queryStreams(dvrRecordSource const& source, std::set<dvrCameraID>& streams) override
    {
        dvrSharedObject<dvrDB_sql> const db = createRecordSourceDB(source, nullptr);
        dvr::queryStreams(streams, db.operator->());
    }
};

// The first camera value of the query's rows; empty when it has none.
std::string firstCamera(dvrDB_sql& db, std::string const& text)
{
    dvrDBCustomQuery query(UString::fromASCII(text));
    db.executeQuery(query);
    if (query.getRows().empty())
        return {};
    return query.getRows().front().get(US("camera")).getUTF8();
}

RemoteSqlLinksStandIn s_remoteSqlLinksStandIn;
ServiceRegistration const s_remoteSqlLinksRegistration = ServiceRegistration::of<RemoteSqlLinks>();

} // namespace

RemoteSqlLinks& RemoteSqlLinks::standIn()
{
    return s_remoteSqlLinksStandIn;
}

dvrSharedObject<dvrDB_sql> createRecordSourceDB(dvrRecordSource const& source, dvrAbortChecker* abortChecker)
{
    if (source.isOwnStore())
        return dvrDB_sql::doCreate(dvrDBPurpose::Index, US(SQLITE3_DATABASE_TYPE), UString(), true, false,
                                   abortChecker);
    if (source.isLocal()) {
        std::filesystem::path const file = std::filesystem::path(source.getPath().getUTF8()) / "index.db";
        return dvrDB_sql::doCreate(dvrDBPurpose::BackupIndex, US(SQLITE3_DATABASE_TYPE),
                                   UString::fromUTF8(file.string()), true, false, abortChecker);
    }
    // The local databases check every statement against the login's rights; the remote recorder checks
    // the link's login, not this one, so a login without the right to recordings gets no connection.
    if (!databaseLoginHasRights(US("c_rec")))
        return {};
    dvrRemoteSqlLink* const link = service<RemoteSqlLinks>().findLink(source.getDeviceName());
    if (link == nullptr)
        return {};
    return dvrSharedObject<dvrDB_sql>(new dvrDB_sql_remote(link, dvrDB_sql_remote::RecordingDatabase));
}

void queryStreams(std::set<dvrCameraID>& streams, dvrDB_sql* db)
{
    if (db == nullptr)
        return;
    std::string camera = firstCamera(*db, "SELECT camera FROM Datum ORDER BY camera ASC LIMIT 1");
    while (!camera.empty()) {
        std::int64_t value = 0;
        auto const [end, error] = std::from_chars(camera.data(), camera.data() + camera.size(), value);
        if (error != std::errc() || end != camera.data() + camera.size()) {
            wxLogError("Index database holds the camera value \"%s\", which is no stream; the list of its streams "
                       "ends there",
                       camera.c_str());
            return;
        }
        // Unpacked as the store packed it (dvrCameraID::toInt64).
        streams.insert(dvrCameraID::fromInt64(value));
        // The value is a whole decimal number here, so it goes into the statement as it stands.
        camera = firstCamera(*db, "SELECT camera FROM Datum WHERE camera>" + camera + " ORDER BY camera ASC LIMIT 1");
    }
}

void queryCameras(std::set<dvrCameraID>& cameras, dvrDB_sql* db)
{
    std::set<dvrCameraID> streams;
    queryStreams(streams, db);
    for (dvrCameraID const& stream : streams)
        cameras.insert(stream.createIdOfType(MediaType::VIDEO, 0));
}

RecordIndexes& recordSourceIndexes()
{
    static SourceIndexes indexes;
    return indexes;
}

} // namespace dvr
