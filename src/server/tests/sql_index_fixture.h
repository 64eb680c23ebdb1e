// The fixtures of the SQL request tests: a small recording index made the place SQL requests open, the
// rights the authorizer asks for granted by the test, and the server of the other tests.
#pragma once

#include "server/tests/server_fixture.h"

#include "database/db_query.h"
#include "database/db_sql.h"
#include "database/recording_index_path.h"
#include "database/tests/database_rights_fake.h"
#include "testing/temp_folder.h"

#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace servertest {

// The index holds 1000 rows in Datum (camera NULL on even ids), a table no right reaches (Pointer) and
// a table that the plate vehicle right lets a login write (Plate_Vehicle, empty). Every login holds
// exactly the rights last granted (the recording right at first), whoever asks.
struct RecordingIndexFixture {
    RecordingIndexFixture()
    {
        dvr::UString const path = dvr::UString::fromUTF8(folder.file("index.db").string());
        dvrSharedObject<dvrDB_sql> const system =
            dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::Index, dvr::US("sqlite3"), path);
        dvrDBCustomQuery fill(dvr::US("CREATE TABLE Datum(id INTEGER PRIMARY KEY, time_ms INTEGER, camera INTEGER);"
                                      "CREATE TABLE Pointer(x);"
                                      "CREATE TABLE Plate_Vehicle(id INTEGER PRIMARY KEY, plate TEXT UNIQUE);"
                                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                                      "INSERT INTO Datum SELECT i, i * 1000, CASE i % 2 WHEN 1 THEN 7 END FROM n;"));
        ready = system && system->executeQuery(fill);
        previousPath = dvr::RecordingIndexPath::instance().get();
        dvr::RecordingIndexPath::instance().set(path);
        grantOnly({"c_rec"});
    }
    ~RecordingIndexFixture()
    {
        dvr::RecordingIndexPath::instance().set(previousPath);
        grantOnly({});
    }

    void grantOnly(std::set<std::string> granted)
    {
        std::lock_guard lock(rightsLock);
        rights = std::move(granted);
    }
    // The column "r" of the statement's rows, run with the system's rights.
    std::vector<std::string> rowsOf(std::string const& sql) const
    {
        auto const db = dvrDB_sql::doCreate(dvrDBPurpose::Index, dvr::US("sqlite3"), dvr::UString(), false, false);
        dvrDBCustomQuery query{dvr::UString::fromUTF8(sql)};
        std::vector<std::string> rows;
        if (!db || !db->executeQuery(query))
            return {"failed"};
        for (dvrDBRow const& row : query.getRows())
            rows.push_back(row.get(dvr::US("r")).getUTF8());
        return rows;
    }

    dvr::testing::TempFolder folder;
    std::mutex rightsLock;
    std::set<std::string> rights; // guarded by rightsLock
    database_fixture::DatabaseRightsFake rightsFake{[this](dvr::UString const& right) {
        std::lock_guard lock(rightsLock);
        return rights.count(right.getUTF8()) != 0;
    }};
    dvr::UString previousPath;
    bool ready = false;
};

// The SQL request tests' server over that index.
struct SqlFixture : ServerFixture, RecordingIndexFixture {};

} // namespace servertest
