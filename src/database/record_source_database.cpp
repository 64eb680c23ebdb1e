// Opening the index database of a record source; the stand-in of the recorder links.
#include "database/record_source_database.h"

#include "database/db_sql.h"
#include "database/db_sql_remote.h"
#include "records/record_source.h"

#include <filesystem>

namespace dvr {

namespace {

class RemoteSqlLinksStandIn final : public RemoteSqlLinks {
public:
    dvrRemoteSqlLink* findLink(UString const&) override { return nullptr; }
};

RemoteSqlLinksStandIn s_remoteSqlLinksStandIn;
ServiceRegistration const s_remoteSqlLinksRegistration = ServiceRegistration::of<RemoteSqlLinks>();

} // namespace

RemoteSqlLinks& RemoteSqlLinks::standIn()
{
    return s_remoteSqlLinksStandIn;
}

dvrSharedObject<dvrDB_sql> createRecordSourceDB(dvrRecordSource const& source, dvrAbortChecker* abortChecker)
{
    if (source.isLocal())
        return dvrDB_sql::doCreate(dvrDBPurpose::Index, US(SQLITE3_DATABASE_TYPE), UString(), true, false,
                                   abortChecker);
    if (source.getLocation().empty()) {
        std::filesystem::path const file = std::filesystem::path(source.getParameters().getUTF8()) / "index.db";
        return dvrDB_sql::doCreate(dvrDBPurpose::BackupIndex, US(SQLITE3_DATABASE_TYPE),
                                   UString::fromUTF8(file.string()), true, false, abortChecker);
    }
    dvrRemoteSqlLink* const link = service<RemoteSqlLinks>().findLink(source.getLocation());
    if (link == nullptr)
        return {};
    return dvrSharedObject<dvrDB_sql>(new dvrDB_sql_remote(link, dvrDB_sql_remote::RecordingDatabase));
}

} // namespace dvr
