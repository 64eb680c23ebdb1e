// A small recording store for the tests of its readers, written by the store's own writer: frames pushed,
// the writer stopped (which writes out the records and their index rows), then read back.
#pragma once

#include "database/db_query.h"
#include "database/db_sql.h"
#include "database/recording_index_path.h"
#include "store/file_system.h"
#include "store/file_system_pointer.h"
#include "store/index_schema.h"
#include "store/running_store.h"
#include "store/write_queue.h"
#include "testing/temp_folder.h"
#include "tools/path.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

namespace store_fixture {

// A store in a temporary folder with partition "a" of two pages, its fresh index the recording index
// while it lives. Frames go in with write and are on disk after finish; install makes it the running
// store (dvr::RunningStoreScope) until the fixture ends. Owner's thread.
class RecordedStore {
public:
    RecordedStore()
    {
        auto const db = dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::BackupIndex,
                                                          dvr::UString(SQLITE3_DATABASE_TYPE), index);
        if (db && dvrIndexSchema::createTables(*db))
            dvrIndexSchema::updateIndexDatabase(*db);
        dvr::RecordingIndexPath::instance().set(index);
        spaces.partitions[0] = {'a', 2};
        spaces.count = 1;
        store = std::make_unique<dvrFileSystem>(spaces, root, dvrStoreOptions{64, 533725184, 1, 0, false, {}, 0});
    }
    ~RecordedStore()
    {
        m_installed.reset();
        store->stopFileWrite();
        dvr::RecordingIndexPath::instance().set(m_previousIndex);
    }
    RecordedStore(RecordedStore const&) = delete;
    RecordedStore& operator=(RecordedStore const&) = delete;

    // Queues the frame with its head.length payload bytes.
    bool write(dvrFileQueueData const& frame, unsigned char const* payload)
    {
        return store->tryPushFile(payload, frame, 200);
    }
    // Writes out everything queued; the stopped store still names its partitions.
    void finish() { store->stopFileWrite(); }
    void install() { m_installed.emplace(store.get()); }

    // The bytes of the page file.
    std::string page(char letter, unsigned number) const
    {
        std::ifstream file(getCaptureFilePath(letter, number, root).getUTF8(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // Runs the statements on the index with the system's rights.
    bool run(std::string const& sql) const
    {
        auto const db = dvrDB_sql::doCreate(dvrDBPurpose::BackupIndex, dvr::UString(SQLITE3_DATABASE_TYPE), index,
                                            false, false);
        dvrDBCustomQuery query{dvr::UString::fromUTF8(sql)};
        return db && db->executeQuery(query);
    }

    dvr::testing::TempFolder folder;
    dvr::UString root = dvr::UString::fromUTF8(folder.path().string());
    dvr::UString index = dvr::UString::fromUTF8(folder.file("index.db").string());
    dvrFileSystemPointer spaces;
    std::unique_ptr<dvrFileSystem> store;

private:
    dvr::UString const m_previousIndex = dvr::RecordingIndexPath::instance().get();
    std::optional<dvr::RunningStoreScope> m_installed;
};

} // namespace store_fixture
