// A recording index in a temporary folder, set as the core's database path while the fixture lives,
// for the tests of the index maintenance and of the events stored beside the recordings.
#pragma once

#include "database/db_query.h"
#include "database/db_sql.h"
#include "database/recording_index_path.h"
#include "objects/tests/core_services_fake.h"
#include "store/file_system.h"
#include "store/file_system_pointer.h"
#include "store/index_schema.h"
#include "testing/temp_folder.h"

#include <memory>
#include <string>
#include <vector>

namespace store_fixture {

inline dvr::UString U(std::string const& text)
{
    return dvr::UString::fromUTF8(text);
}

// With schema, the index gets the initial tables; without, an empty database file (for old layouts
// that a test builds itself). No core: nothing is queued on a scheduler.
struct IndexFolder {
    explicit IndexFolder(bool schema = true)
    {
        auto db = dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::BackupIndex, dvr::UString(SQLITE3_DATABASE_TYPE),
                                                     path);
        if (db && schema && dvrIndexSchema::createTables(*db))
            dvrIndexSchema::updateIndexDatabase(*db);
        dvr::RecordingIndexPath::instance().set(path);
    }
    ~IndexFolder() { dvr::RecordingIndexPath::instance().set(saved); }
    IndexFolder(IndexFolder const&) = delete;
    IndexFolder& operator=(IndexFolder const&) = delete;

    // A recording-index connection, with the event and time-lookup databases attached.
    dvrSharedObject<dvrDB_sql> open() const
    {
        return dvrDB_sql::doCreate(dvrDBPurpose::Index, dvr::UString(SQLITE3_DATABASE_TYPE), path, false, false);
    }
    std::vector<dvrDBRow> rows(std::string const& sql) const
    {
        auto db = open();
        dvrDBCustomQuery query{U(sql)};
        if (!db || !db->executeQuery(query))
            return {};
        return query.getRows();
    }
    bool run(std::string const& sql) const
    {
        auto db = open();
        dvrDBCustomQuery query{U(sql)};
        return db && db->executeQuery(query);
    }
    // The rows of a query as lines of their columns' texts joined by "|".
    std::vector<std::string> lines(std::string const& sql, std::vector<char const*> const& columns) const
    {
        std::vector<std::string> out;
        for (dvrDBRow const& row : rows(sql)) {
            std::string line;
            for (char const* column : columns)
                line += (line.empty() ? "" : "|") + row.get(U(column)).getUTF8();
            out.push_back(line);
        }
        return out;
    }

    // A store recording into this folder with this index: one partition "a" of two pages, a pool of 64
    // blocks, a one-second inserter cycle, nothing removed for its age and no grouping of its own. On
    // the heap: the thread checker would take its locks for those of a later test's object at the same
    // stack place. The caller ends it before this fixture.
    std::unique_ptr<dvrFileSystem> smallStore() const
    {
        dvrFileSystemPointer pointer;
        pointer.partitions[0] = {'a', 2};
        pointer.count = 1;
        return std::make_unique<dvrFileSystem>(pointer, U(folder.path().string()),
                                               dvrStoreOptions{64, 533725184, 1, 0, false, {}, 0});
    }

    dvr::testing::TempFolder folder;
    dvr::UString path = U(folder.file("index.db").string());
    dvr::UString saved = dvr::RecordingIndexPath::instance().get();
    objects_fixture::WithoutCore core;
};

} // namespace store_fixture
