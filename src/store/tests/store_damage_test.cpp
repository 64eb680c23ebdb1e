// Tests of the recording store's start after damage it did not cause: an index deleted, cut short,
// corrupted or behind the page files, and page files cut short, zeroed or deleted under their rows.
#include "database/db_query.h"
#include "database/db_sql.h"
#include "store/file_calls.h"
#include "store/file_system.h"
#include "store/index_schema.h"
#include "store/store_check.h"
#include "store/tests/queued_frame.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"
#include "testing/temp_folder.h"
#include "tools/path.h"

#include <UnitTest++/UnitTest++.h>
#include <wx/log.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using dvr::UString;

// The helpers live in the suite's namespace: the unity build puts other tests' files beside this one.
SUITE(StoreDamage)
{

UString text(std::string const& value)
{
    return UString::fromUTF8(value);
}

// A store of four pages that hold four 1000-byte frames each; frame i is taken at 5000 + i s.
struct RecordedStore {
    dvr::testing::TempFolder folder;
    UString root = text(folder.path().string());
    dvrStoreOptions options{64, dvrFileSystem::pageMargin + 4 * 1252, 1, 0, false, {}, 0};
    std::vector<unsigned char> payload = store_fixture::countingPayload(1000, 9, 5);

    RecordedStore()
    {
        auto db = dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::BackupIndex, UString(SQLITE3_DATABASE_TYPE),
                                                     text(index().string()));
        if (db) {
            dvrIndexSchema::createTables(*db);
            dvrIndexSchema::updateIndexDatabase(*db);
        }
    }
    std::filesystem::path index() const { return folder.file("index.db"); }
    std::filesystem::path page(int number) const
    {
        return getCaptureFilePath('a', static_cast<unsigned>(number), root).getUTF8();
    }
    std::unique_ptr<dvrFileSystem> open() const
    {
        dvrFileSystemPointer pointer;
        pointer.partitions[0] = {'a', 4};
        pointer.count = 1;
        return std::make_unique<dvrFileSystem>(pointer, root, options);
    }
    void record(int first, int count) const
    {
        auto fs = open();
        for (int i = first; i < first + count; ++i)
            CHECK(fs->pushFile(payload.data(), store_fixture::queuedFrame(1000, dvrImageHeader::KEY, dvrTime(5000 + i, 0))));
        fs->stopFileWrite();
    }
    std::vector<std::string> rows() const
    {
        auto db = dvrDB_sql::doCreate(dvrDBPurpose::BackupIndex, UString(SQLITE3_DATABASE_TYPE), text(index().string()),
                                      false, false);
        dvrDBCustomQuery query{text("SELECT time_ms, phys_fn, phys_offset FROM Datum ORDER BY time_ms")};
        std::vector<std::string> out;
        if (db && db->executeQuery(query))
            for (dvrDBRow const& row : query.getRows())
                out.push_back(row.get(text("time_ms")).getUTF8() + "@" + row.get(text("phys_fn")).getUTF8() + ":" +
                              row.get(text("phys_offset")).getUTF8());
        return out;
    }
    dvr::StoreCheckResult check() const { return dvr::StoreCheck(folder.path(), index()).run(); }
};

// Overwrites the page of the index that holds the root of table with garbage (page 1, the schema,
// stays intact): a damage the start's first queries do not meet, but every update that touches the
// table does. The index is first checkpointed, so that its file holds every page, and its first page
// is changed afterwards, so that every open connection reads the others from the file again. False
// when the page was not found.
bool damageTablePage(std::filesystem::path const& index, char const* table)
{
    int root = 0;
    {
        auto db = dvrDB_sql::doCreate(dvrDBPurpose::BackupIndex, UString(SQLITE3_DATABASE_TYPE), text(index.string()),
                                      false, false);
        if (!db)
            return false;
        dvrDBCustomQuery checkpoint{text("PRAGMA wal_checkpoint(TRUNCATE)")};
        db->executeQuery(checkpoint);
        dvrDBCustomQuery query{text(std::string("SELECT rootpage FROM sqlite_master WHERE name='") + table + "'")};
        if (!db->executeQuery(query) || query.getRows().empty())
            return false;
        root = std::stoi(query.getRows()[0].get(text("rootpage")).getUTF8());
    }
    std::fstream file(index, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char header[18] = {};
    file.read(reinterpret_cast<char*>(header), sizeof header);
    std::size_t pageSize = (std::size_t{header[16]} << 8) | header[17];
    if (pageSize == 1)
        pageSize = 65536;
    if (!file || root < 2 || pageSize < 512)
        return false;
    std::vector<char> const garbage(pageSize, '\xa5');
    file.seekp(static_cast<std::streamoff>(pageSize) * (root - 1));
    file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    if (!file.flush())
        return false;
    file.close();
    // A change of the first page only, which has every open connection read the other pages from
    // the file again.
    auto db = dvrDB_sql::doCreate(dvrDBPurpose::BackupIndex, UString(SQLITE3_DATABASE_TYPE), text(index.string()),
                                  false, false);
    dvrDBCustomQuery version{text("PRAGMA user_version")};
    if (!db || !db->executeQuery(version) || version.getRows().empty())
        return false;
    dvrDBCustomQuery touch{text("PRAGMA user_version = " + version.getRows()[0].get(text("user_version")).getUTF8())};
    return db->executeQuery(touch);
}

// The copies of a damaged index kept in folder (without their journals), each checked to be readable
// by its owner only.
int damagedCopies(std::filesystem::path const& folder)
{
    int copies = 0;
    for (auto const& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("index.db.damaged-") &&
            !entry.path().string().ends_with("-wal")) {
            ++copies;
            struct stat status {};
            CHECK(::stat(entry.path().c_str(), &status) == 0 && (status.st_mode & 0777) == 0600);
        }
    return copies;
}

// Opens the store, records frames 0 to 9 (pages 0 to 2) and commits their rows, then damages a page
// of the index that every new row touches (the root of the Datum rows' camera index) under the
// running store. None when the damage could not be done.
std::unique_ptr<dvrFileSystem> recordThenDamage(RecordedStore const& store)
{
    auto fs = store.open();
    for (int i = 0; i < 10; ++i)
        CHECK(fs->pushFile(store.payload.data(),
                           store_fixture::queuedFrame(1000, dvrImageHeader::KEY, dvrTime(5000 + i, 0))));
    CHECK(fs->flushDbQueue());
    if (!damageTablePage(store.index(), "idx_datum_camera_time"))
        return nullptr;
    return fs;
}

// The rows of frames first to last of a store recorded without damage.
std::vector<std::string> expectedRows(int first, int last)
{
    std::vector<std::string> out;
    for (int i = first; i <= last; ++i)
        out.push_back(std::to_string((5000 + i) * 1000) + "@" + std::to_string(i / 4) + ":" + std::to_string((i % 4) * 1252));
    return out;
}

void copyIndex(std::filesystem::path const& from, std::filesystem::path const& to)
{
    for (char const* suffix : {"", "-wal"}) {
        std::filesystem::path const source = from.string() + suffix;
        std::filesystem::path const target = to.string() + suffix;
        std::filesystem::remove(target);
        if (std::filesystem::exists(source))
            std::filesystem::copy_file(source, target);
    }
}

// The page-file calls of a recorder killed during a write: the first write reaches the file only in
// part, the page files are copied as the kill leaves them, and the write fails.
class KilledDuringWrite : public dvr::StoreFileCalls {
public:
    KilledDuringWrite(std::filesystem::path pages, std::filesystem::path copy)
        : m_pages(std::move(pages)), m_copy(std::move(copy))
    {
    }
    ssize_t pwrite(int descriptor, void const* data, size_t size, off_t offset) override
    {
        if (m_killed.exchange(true))
            return StoreFileCalls::pwrite(descriptor, data, size, offset);
        return killedAfter(descriptor, static_cast<unsigned char const*>(data), size, offset);
    }
    ssize_t pwritev(int descriptor, iovec const* vectors, int count, off_t offset) override
    {
        if (m_killed.exchange(true))
            return StoreFileCalls::pwritev(descriptor, vectors, count, offset);
        std::vector<unsigned char> bytes;
        for (int i = 0; i < count; ++i) {
            auto const* const base = static_cast<unsigned char const*>(vectors[i].iov_base);
            bytes.insert(bytes.end(), base, base + vectors[i].iov_len);
        }
        return killedAfter(descriptor, bytes.data(), bytes.size(), offset);
    }

private:
    // The first 752 bytes of the write reach the file, then the page files are copied as the kill
    // leaves them.
    ssize_t killedAfter(int descriptor, unsigned char const* data, size_t size, off_t offset)
    {
        StoreFileCalls::pwrite(descriptor, data, std::min<size_t>(size, 752), offset);
        std::filesystem::create_directories(m_copy);
        for (auto const& entry : std::filesystem::directory_iterator(m_pages))
            std::filesystem::copy_file(entry.path(), m_copy / entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        errno = EIO;
        return -1;
    }

    std::filesystem::path const m_pages;
    std::filesystem::path const m_copy;
    std::atomic<bool> m_killed = false;
};

    TEST(AWriteStoppedPartWayOnARecycledPageLeavesNoRecordThatAStartWouldTake)
    {
        // Frames 0 to 16: four pages full and frame 16 on the recycled first page, whose older records
        // (frames 1 to 3) lie behind it. Frame 17 is torn by the kill after 752 of its 1252 bytes.
        RecordedStore store;
        store.record(0, 17);
        RecordedStore killed;
        std::filesystem::remove(killed.index());
        std::filesystem::remove(killed.index().string() + "-wal");
        {
            dvr::Installed<dvr::StoreFileCalls, KilledDuringWrite> calls(store.page(0).parent_path(),
                                                                         killed.page(0).parent_path());
            auto fs = store.open();
            fs->pushFile(store.payload.data(), store_fixture::queuedFrame(1000, dvrImageHeader::KEY, dvrTime(5017, 0)));
            fs->stopFileWrite();
        }
        // The start after the kill rebuilds the index from the page files: frame 16 is the newest
        // record, and neither the torn frame nor the older records behind it are taken.
        {
            auto fs = killed.open();
            fs->stopFileWrite();
        }
        std::vector<std::string> expected = expectedRows(4, 15);
        expected.push_back("5016000@0:0");
        CHECK(killed.rows() == expected);
        dvr::StoreCheckResult const result = killed.check();
        CHECK_EQUAL("", result.ok() ? std::string() : result.summary());
    }

    TEST(AnIndexDeletedCutCorruptedOrBehindIsRebuiltFromThePageFiles)
    {
        enum class Damage { Deleted, DeletedAndMadeEmpty, CutShort, Corrupted, InnerPage, Behind };
        struct Case {
            char const* name;
            Damage damage;
            bool movedAside;
        } const cases[] = {
            {"deleted", Damage::Deleted, false},
            // As the recording spaces make a missing index before the store starts: the tables of a
            // new index without the time-lookup rows, which the schema check adds later.
            {"deleted and made anew", Damage::DeletedAndMadeEmpty, false},
            {"cut short", Damage::CutShort, true},
            {"first bytes corrupted", Damage::Corrupted, true},
            {"an inner page damaged", Damage::InnerPage, true},
            {"an older copy", Damage::Behind, false},
        };
        for (Case const& test : cases) {
            RecordedStore store;
            std::filesystem::path const saved = store.folder.file("saved.db");
            if (test.damage == Damage::Behind) {
                store.record(0, 2);
                copyIndex(store.index(), saved);
                store.record(2, 8);
                copyIndex(saved, store.index());
            } else {
                store.record(0, 10);
            }
            std::filesystem::remove(store.index().string() + "-shm");
            if (test.damage == Damage::Deleted || test.damage == Damage::DeletedAndMadeEmpty) {
                std::filesystem::remove(store.index());
                std::filesystem::remove(store.index().string() + "-wal");
                if (test.damage == Damage::DeletedAndMadeEmpty) {
                    auto db = dvrDB_sql::createNewEmptyDatabase(
                        dvrDBPurpose::BackupIndex, UString(SQLITE3_DATABASE_TYPE), text(store.index().string()));
                    CHECK_CASE(test.name, db && dvrIndexSchema::createTables(*db));
                }
            } else if (test.damage == Damage::CutShort) {
                std::filesystem::resize_file(store.index(), std::filesystem::file_size(store.index()) / 2);
            } else if (test.damage == Damage::Corrupted) {
                std::fstream file(store.index(), std::ios::in | std::ios::out | std::ios::binary);
                file.write("not a database!!", 16);
            } else if (test.damage == Damage::InnerPage) {
                CHECK_CASE(test.name, damageTablePage(store.index(), "TextEvent"));
            }
            dvr::testing::LogCapture log;
            {
                auto fs = store.open();
                dvrFileSystemPointer const resumed = fs->getFileSystemPointerCopy();
                CHECK_CASE(test.name, resumed.current.page == 2 && resumed.current_pos == 2 * 1252);
                CHECK_CASE(test.name, fs->pushFile(store.payload.data(),
                                                   store_fixture::queuedFrame(1000, dvrImageHeader::KEY, dvrTime(5010, 0))));
                fs->stopFileWrite();
            }
            // Every recording kept, indexed, and the new frame behind them.
            CHECK_CASE(test.name, store.rows() == expectedRows(0, 10));
            dvr::StoreCheckResult const result = store.check();
            CHECK_CASE((std::string(test.name) + ": " + result.summary()).c_str(), result.ok());
            CHECK_CASE(test.name,
                       dvr::StoreCheck(store.folder.path(), store.index()).unindexedRecords(result.rows).empty());
            wxLog::FlushActive();
            CHECK_CASE(test.name, log.contains("rebuilt") || log.contains("behind"));
            CHECK_CASE(test.name, damagedCopies(store.folder.path()) == (test.movedAside ? 1 : 0));
        }
    }

    TEST(AnIndexMalformedWhileRecordingIsRebuiltFromThePageFilesAndRecordingGoesOn)
    {
        // Frames 0 to 9 are recorded and committed; then a page of the index's Datum rows goes bad
        // under the running store, and frames 10 to 19 follow, each handed to the index at once: the
        // writer fills pages 2 and 3 and recycles page 0 for frames 16 to 19 while the index is rebuilt.
        RecordedStore store;
        dvr::testing::LogCapture log;
        auto fs = recordThenDamage(store);
        REQUIRE CHECK(fs != nullptr);
        for (int i = 10; i < 20; ++i) {
            CHECK(fs->pushFile(store.payload.data(),
                               store_fixture::queuedFrame(1000, dvrImageHeader::KEY, dvrTime(5000 + i, 0))));
            CHECK(dvr::testing::eventually("frame " + std::to_string(i) + " written",
                                           [&] { return fs->waitUntilIdle(0); }));
            fs->flushDbQueue();
        }
        // Every frame the ring still holds gets its one row, while the store goes on.
        std::vector<std::string> expected;
        // Page 1 is recycled ahead once frame 16 goes to page 0.
        for (int i = 8; i < 20; ++i)
            expected.push_back(std::to_string((5000 + i) * 1000) + "@" + std::to_string((i / 4) % 4) + ":" +
                               std::to_string((i % 4) * 1252));
        CHECK(dvr::testing::eventually("every record indexed", [&] {
            fs->flushDbQueue();
            return store.rows() == expected;
        }));
        fs->stopFileWrite();
        CHECK(store.rows() == expected);
        dvr::StoreCheckResult const result = store.check();
        CHECK_EQUAL("", result.ok() ? std::string() : result.summary());
        wxLog::FlushActive();
        CHECK(log.contains("malformed"));
        CHECK(log.contains("The recording index was rebuilt"));
        // The damaged file is kept beside the new one, for its owner only.
        CHECK_EQUAL(1, damagedCopies(store.folder.path()));
    }

    TEST(AStopDuringTheRepairOfAMalformedIndexFinishesIt)
    {
        // Frames 0 to 9 on pages 0 to 2; the store stops right after the update that meets the damage.
        RecordedStore store;
        auto fs = recordThenDamage(store);
        REQUIRE CHECK(fs != nullptr);
        CHECK(fs->pushFile(store.payload.data(),
                           store_fixture::queuedFrame(1000, dvrImageHeader::KEY, dvrTime(5010, 0))));
        CHECK(dvr::testing::eventually([&] { return fs->waitUntilIdle(0); }));
        fs->flushDbQueue();
        fs->stopFileWrite();
        CHECK(store.rows() == expectedRows(0, 10));
        dvr::StoreCheckResult const result = store.check();
        CHECK_EQUAL("", result.ok() ? std::string() : result.summary());
    }

    TEST(RowsWhoseRecordsWereCutZeroedOrDeletedAreDroppedAtStart)
    {
        enum class Damage { CutShort, Zeroed, Deleted };
        struct Case {
            char const* name;
            Damage damage;
            int keptOnPage; // rows of page 1 that still name whole records
        } const cases[] = {
            {"cut short", Damage::CutShort, 1},
            {"zeroed", Damage::Zeroed, 0},
            {"deleted", Damage::Deleted, 0},
        };
        for (Case const& test : cases) {
            RecordedStore store;
            store.record(0, 10);
            std::filesystem::path const page = store.page(1);
            if (test.damage == Damage::CutShort) {
                std::filesystem::resize_file(page, 1252 + 600);
            } else if (test.damage == Damage::Zeroed) {
                std::vector<char> const zeros(static_cast<std::size_t>(std::filesystem::file_size(page)), 0);
                std::ofstream(page, std::ios::binary).write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
            } else {
                std::filesystem::remove(page);
            }
            dvr::testing::LogCapture log;
            store.open()->stopFileWrite();
            std::vector<std::string> want = expectedRows(0, 3 + test.keptOnPage);
            std::vector<std::string> const rest = expectedRows(8, 9);
            want.insert(want.end(), rest.begin(), rest.end());
            CHECK_CASE(test.name, store.rows() == want);
            dvr::StoreCheckResult const result = store.check();
            CHECK_CASE((std::string(test.name) + ": " + result.summary()).c_str(), result.ok());
            wxLog::FlushActive();
            CHECK_CASE(test.name, log.contains("Dropped " + std::to_string(4 - test.keptOnPage) + " index rows"));
        }
    }
}
