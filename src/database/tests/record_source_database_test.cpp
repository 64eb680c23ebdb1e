// The index databases of record sources: which one a source opens, and the list of its streams and
// cameras.
#include "database/record_source_database.h"

#include "database/db_query.h"
#include "database/db_sql.h"
#include "database/tests/database_rights_fake.h"
#include "database/tests/remote_peer_fake.h"
#include "records/record_indexes.h"
#include "records/record_source.h"
#include "testing/log_capture.h"
#include "testing/temp_folder.h"
#include "tools/camera_id.h"

#include <UnitTest++/UnitTestPP.h>

#include <set>
#include <string>

namespace record_source_database_test {

using dvr::UString;

struct Index {
    explicit Index(char const* rows)
    {
        auto const created = dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::BackupIndex, dvr::US("sqlite3"),
                                                               UString::fromUTF8(folder.file("index.db").string()));
        REQUIRE CHECK(created);
        dvrDBCustomQuery make(UString::fromUTF8(std::string("CREATE TABLE Datum(id INTEGER PRIMARY KEY, camera INTEGER);") + rows));
        CHECK(created->executeQuery(make));
        db = created;
    }
    dvrRecordSource source() const { return dvrRecordSource(UString(), UString::fromUTF8(folder.path().string())); }

    dvr::testing::TempFolder folder;
    dvrSharedObject<dvrDB_sql> db;
};

dvrCameraID audioOf(dvrCameraID const& camera, unsigned track)
{
    return camera.createIdOfType(dvr::MediaType::AUDIO, track);
}

// The linked recorder "peer".
class Links final : public dvr::RemoteSqlLinks {
public:
    dvrRemoteSqlLink* findLink(UString const& location) override
    {
        return location == dvr::US("peer") ? &peer : nullptr;
    }
    database_fixture::ScriptedPeer peer;

private:
    dvr::ScopedService<dvr::RemoteSqlLinks> const m_installed{this};
};

// The suite stays inside the namespace, so that the helpers' names meet no others of the test batch.
SUITE(RecordSourceDatabase)
{
    // Each distinct stream is listed once, video and audio alike; the cameras fold the audio tracks
    // into the video id of their camera.
    TEST(StreamsAndCamerasOfAnIndex)
    {
        dvrCameraID const video(3, 79);
        dvrCameraID const other(5, 1);
        std::string const rows = "INSERT INTO Datum(camera) VALUES (" + std::to_string(video.toInt64()) + "), (" +
                                 std::to_string(audioOf(video, 1).toInt64()) + "), (" + std::to_string(video.toInt64()) +
                                 "), (" + std::to_string(other.toInt64()) + "), (" +
                                 std::to_string(dvrCameraID(2, -1).toInt64()) + ");";
        Index const index(rows.c_str());
        std::set<dvrCameraID> streams;
        dvr::queryStreams(streams, index.db.operator->());
        CHECK((streams == std::set<dvrCameraID>{dvrCameraID(2, -1), video, audioOf(video, 1), other}));

        std::set<dvrCameraID> cameras;
        dvr::queryCameras(cameras, index.db.operator->());
        CHECK((cameras == std::set<dvrCameraID>{dvrCameraID(2, -1).createIdOfType(dvr::MediaType::VIDEO, 0), video, other}));

        // Through the source, which opens its folder's index itself.
        database_fixture::DatabaseRightsFake rights([](UString const&) { return true; });
        std::set<dvrCameraID> viaSource;
        dvr::recordSourceIndexes().queryStreams(index.source(), viaSource);
        CHECK(viaSource == streams);
    }

    // An empty table, no database and a damaged camera value: nothing, or the streams found before it.
    TEST(EmptyMissingAndDamagedIndexes)
    {
        std::set<dvrCameraID> streams;
        dvr::queryStreams(streams, nullptr);
        CHECK(streams.empty());

        Index const empty("");
        dvr::queryStreams(streams, empty.db.operator->());
        CHECK(streams.empty());

        // Text sorts after every number in SQLite, so the scan meets it last.
        Index const damaged("INSERT INTO Datum(camera) VALUES (12884916047), ('12x'), ('2;DROP TABLE Datum');");
        dvr::testing::LogCapture log;
        dvr::queryStreams(streams, damaged.db.operator->());
        CHECK((streams == std::set<dvrCameraID>{dvrCameraID(3, 14159)}));
        CHECK(log.contains("which is no stream"));

        std::set<dvrCameraID> none;
        dvr::recordSourceIndexes().queryStreams(dvrRecordSource(UString(), dvr::US("/no/such/folder")), none);
        CHECK(none.empty());
    }

    // A remote recorder's index is opened over its link only for a login with the right to recordings;
    // a name that names no link opens nothing.
    TEST(RemoteIndexesNeedTheRightToRecordings)
    {
        Links links;
        dvrRecordSource const remote(dvr::US("peer"), dvr::US("/ignored"));
        {
            database_fixture::DatabaseRightsFake rights;
            CHECK(!dvr::createRecordSourceDB(remote, nullptr));
        }
        database_fixture::DatabaseRightsFake rights([](UString const& right) { return right == dvr::US("c_rec"); });
        CHECK(dvr::createRecordSourceDB(remote, nullptr));
        CHECK(!dvr::createRecordSourceDB(dvrRecordSource(dvr::US("nobody"), UString()), nullptr));
    }
}

} // namespace record_source_database_test
