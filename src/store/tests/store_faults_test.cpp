// Tests of the recording store under faults it did not cause: a full disk, page files or an index that
// cannot be opened, an index locked by another writer, frames that can never fit, and the bytes each
// record costs the disk.
#include "database/db_query.h"
#include "database/db_sql.h"
#include "database/db_sqlite.h"
#include "store/file_calls.h"
#include "store/file_system.h"
#include "store/index_schema.h"
#include "store/tests/queued_frame.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"
#include "testing/temp_folder.h"
#include "tools/path.h"

#include <UnitTest++/UnitTest++.h>
#include <wx/log.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using dvr::testing::eventually;

using dvr::UString;

// The helpers live in the suite's namespace: the unity build puts other tests' files beside this one.
SUITE(StoreFaults)
{

UString U(std::string const& text)
{
    return UString::fromUTF8(text);
}

dvrFileSystemPointer ring(char letter, std::uint32_t pages)
{
    dvrFileSystemPointer pointer;
    pointer.partitions[0] = {letter, pages};
    pointer.count = 1;
    return pointer;
}

// A store folder with a fresh index, a pool of 64 blocks and a one-second inserter cycle.
struct FaultStore {
    dvr::testing::TempFolder folder;
    UString root = U(folder.path().string());
    dvrStoreOptions options{64, 533725184, 1, 0, false, {}, 0};

    FaultStore()
    {
        auto db = dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::BackupIndex, UString(SQLITE3_DATABASE_TYPE), index());
        if (db) {
            dvrIndexSchema::createTables(*db);
            dvrIndexSchema::updateIndexDatabase(*db);
        }
    }
    UString index() const { return U(folder.file("index.db").string()); }
    dvrSharedObject<dvrDB_sql> connect() const
    {
        return dvrDB_sql::doCreate(dvrDBPurpose::BackupIndex, UString(SQLITE3_DATABASE_TYPE), index(), false, false);
    }
    std::size_t count(std::string const& sql) const
    {
        auto db = connect();
        dvrDBCustomQuery query{U(sql)};
        return db && db->executeQuery(query) ? query.getRows().size() : 0;
    }
    std::unique_ptr<dvrFileSystem> open(dvrFileSystemPointer const& pointer) const
    {
        return std::make_unique<dvrFileSystem>(pointer, root, options);
    }
};

dvrFileQueueData frame(std::uint32_t length, std::uint32_t flags, std::int32_t secs)
{
    return store_fixture::queuedFrame(length, flags, dvrTime(secs, 0));
}

// Runs the store's stop on a thread of its own and waits for it at most 30 s; a stop that hangs
// ends the test program, since the store cannot be let go while its threads run.
bool stopsInTime(dvrFileSystem& fs)
{
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::thread stopper([&] {
        fs.stopFileWrite();
        std::lock_guard guard(lock);
        done = true;
        ended.notify_all();
    });
    std::unique_lock guard(lock);
    if (!ended.wait_for(guard, std::chrono::seconds(30), [&] { return done; })) {
        std::fprintf(stderr, "The store's stop hangs.\n");
        std::abort();
    }
    guard.unlock();
    stopper.join();
    return true;
}

// The page-file calls with a switch for a full disk and one for a folder the recorder may not open,
// counting the bytes written, the writes refused, the write calls and the flushes.
class FaultyCalls : public dvr::StoreFileCalls {
public:
    std::atomic<bool> full = false;
    std::atomic<bool> denied = false;
    std::atomic<std::uint64_t> bytes = 0;
    std::atomic<int> refused = 0;
    std::atomic<bool> uncuttable = false;
    std::atomic<int> writes = 0;
    std::atomic<int> flushes = 0;

    int open(char const* path, int flags, mode_t mode) override
    {
        if (denied) {
            errno = EACCES;
            return -1;
        }
        return StoreFileCalls::open(path, flags, mode);
    }
    int ftruncate(int descriptor, off_t length) override
    {
        if (uncuttable) {
            errno = EPERM;
            return -1;
        }
        return StoreFileCalls::ftruncate(descriptor, length);
    }
    ssize_t pwrite(int descriptor, void const* data, size_t size, off_t offset) override
    {
        return counted(full ? 0 : StoreFileCalls::pwrite(descriptor, data, size, offset));
    }
    ssize_t pwritev(int descriptor, iovec const* vectors, int count, off_t offset) override
    {
        return counted(full ? 0 : StoreFileCalls::pwritev(descriptor, vectors, count, offset));
    }
    int fdatasync(int descriptor) override
    {
        ++flushes;
        return StoreFileCalls::fdatasync(descriptor);
    }

private:
    ssize_t counted(ssize_t written)
    {
        if (full) {
            ++refused;
            errno = ENOSPC;
            return -1;
        }
        if (written > 0) {
            bytes += static_cast<std::uint64_t>(written);
            ++writes;
        }
        return written;
    }
};

    TEST(RecordsAreWrittenOnceUnlessTheirPageCannotBeCut)
    {
        struct Case {
            char const* name;
            std::uint32_t length;
            bool cuttable;
            std::uint64_t written; // all bytes the store writes for three records of the length
        } const cases[] = {
            // Headers and payloads together, once.
            {"100,000-byte payloads", 100000, true, 3 * 100252},
            {"1,000-byte payloads", 1000, true, 3 * 1252},
            // On a page with older bytes behind the cursor that cannot be cut, the records go out with
            // zeros for their headers first, and then each header once more over its zeros...
            {"100,000-byte payloads, page not cut", 100000, false, 3 * 100252 + 3 * 252},
            // ...and small payloads once more with the headers around them: one call for all three.
            {"1,000-byte payloads, page not cut", 1000, false, 3 * 1252 + 2 * 1252 + 252},
        };
        for (Case const& test : cases) {
            dvr::Installed<dvr::StoreFileCalls, FaultyCalls> calls;
            calls.uncuttable = !test.cuttable;
            FaultStore store;
            if (!test.cuttable) {
                std::filesystem::path const page = getCaptureFilePath('a', 0, store.root).getUTF8();
                std::filesystem::create_directories(page.parent_path());
                std::ofstream(page, std::ios::binary) << std::string(1 << 20, 'x');
            }
            auto const bytes = store_fixture::countingPayload(test.length, 1, 3);
            {
                // One group of three reaches the writer at once and is written in one batch.
                auto fs = store.open(ring('a', 2));
                CHECK(fs->pushFile(bytes.data(), frame(test.length, dvrImageHeader::KEY | dvrImageHeader::NEXT_FRAME_FOLLOWS, 100)));
                CHECK(fs->pushFile(bytes.data(), frame(test.length, dvrImageHeader::NEXT_FRAME_FOLLOWS, 100)));
                CHECK(fs->pushFile(bytes.data(), frame(test.length, 0, 100)));
                fs->stopFileWrite();
            }
            CHECK_CASE(test.name, calls.bytes.load() == test.written);
            CHECK_CASE(test.name, store.count("SELECT * FROM Datum") == 1u);
        }
    }

    TEST(FramesComingOneAtATimeShareWritesAndFlushesAndTheirRowsFollowTheFlush)
    {
        dvr::Installed<dvr::StoreFileCalls, FaultyCalls> calls;
        FaultStore store;
        auto fs = store.open(ring('a', 2));
        auto const bytes = store_fixture::countingPayload(1000, 1, 20);
        // 20 frames 5 ms apart, as a few cameras send them: each was written and flushed on its own.
        for (int i = 0; i < 20; ++i) {
            CHECK(fs->pushFile(bytes.data(), frame(1000, dvrImageHeader::KEY, 100 + i)));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        REQUIRE CHECK(eventually([&] { return fs->getFileSystemPointerCopy().current_pos == 20 * 1252; }));
        // Flushed within the flush interval, and only then handed to the index.
        CHECK(eventually([&] { return calls.flushes.load() > 0; }));
        CHECK(fs->flushDbQueue());
        CHECK_EQUAL(20u, store.count("SELECT * FROM Datum"));
        CHECK(calls.writes.load() < 10);
        CHECK(calls.flushes.load() < 5);
        fs->stopFileWrite();
    }

    TEST(AFrameLargerThanThePoolIsDroppedAsTooLarge)
    {
        FaultStore store;
        dvr::testing::LogCapture log;
        auto fs = store.open(ring('a', 2));
        std::vector<unsigned char> const huge(65 * 8192, 7); // the pool holds 64 blocks
        CHECK(fs->pushFile(huge.data(), frame(static_cast<std::uint32_t>(huge.size()), dvrImageHeader::KEY, 100)));
        CHECK(log.contains("too large"));
        auto const small = store_fixture::countingPayload(100, 2, 1);
        CHECK(fs->pushFile(small.data(), frame(100, dvrImageHeader::KEY, 101)));
        fs->stopFileWrite();
        CHECK_EQUAL(1u, store.count("SELECT * FROM Datum"));
        CHECK_EQUAL(352u, fs->getFileSystemPointerCopy().current_pos);
    }

    TEST(RowsOfACycleThatFoundTheIndexLockedAreCommittedLater)
    {
        FaultStore store;
        auto const previous = dvrDB_sqlite::setBusyLimits(std::chrono::milliseconds(20), std::chrono::milliseconds(60));
        auto fs = store.open(ring('a', 2));
        auto const bytes = store_fixture::countingPayload(100, 3, 1);
        {
            // Another writer holds the index as a long maintenance would.
            auto locker = store.connect();
            dvrDBCustomQuery begin{U("BEGIN IMMEDIATE")};
            REQUIRE CHECK(locker && locker->executeQuery(begin));
            for (int i = 0; i < 3; ++i)
                CHECK(fs->pushFile(bytes.data(), frame(100, dvrImageHeader::KEY, 1000 + i)));
            CHECK(eventually([&] { return fs->getFileSystemPointerCopy().current_pos == 3 * 352; }));
            fs->flushDbQueue(); // a cycle that fails
            dvrDBCustomQuery commit{U("COMMIT")};
            CHECK(locker->executeQuery(commit));
        }
        CHECK(fs->flushDbQueue());
        CHECK_EQUAL(3u, store.count("SELECT * FROM Datum"));
        CHECK(store.count("SELECT * FROM TimeLookup WHERE level = 1") >= 3u);
        fs->stopFileWrite();
        dvrDB_sqlite::setBusyLimits(std::chrono::milliseconds(5000), previous);
    }

    TEST(StopEndsWhenTheIndexOrThePageFilesCannotBeOpened)
    {
        struct Case {
            char const* name;
            bool indexGone;
            bool pagesDenied;
        } const cases[] = {
            {"index cannot be opened", true, false},
            {"page files cannot be opened", false, true},
        };
        for (Case const& test : cases) {
            dvr::Installed<dvr::StoreFileCalls, FaultyCalls> calls;
            FaultStore store;
            store.options.fillLimit = dvrFileSystem::pageMargin + 2 * 1252; // two frames a page
            if (test.indexGone) {
                std::filesystem::remove(store.folder.file("index.db"));
                std::filesystem::create_directory(store.folder.file("index.db")); // no database opens here
            }
            calls.denied = test.pagesDenied;
            auto fs = store.open(ring('a', 4));
            auto const bytes = store_fixture::countingPayload(1000, 4, 1);
            // Page changes come and go; the writer never waits for good, so the pool never fills.
            int queued = 0;
            while (queued < 150 && fs->tryPushFile(bytes.data(), frame(1000, dvrImageHeader::KEY, 2000 + queued), 400))
                ++queued;
            CHECK_CASE(test.name, queued == 150);
            CHECK_CASE(test.name, stopsInTime(*fs));
        }
    }

    TEST(AFullDiskStopsRecordingOnceKeepsWhatWasRecordedAndResumes)
    {
        dvr::Installed<dvr::StoreFileCalls, FaultyCalls> calls;
        FaultStore store;
        store.options.diskFullRetryMs = 200;
        store.options.fillLimit = dvrFileSystem::pageMargin + 4 * 1252;
        auto fs = store.open(ring('a', 3));
        auto const bytes = store_fixture::countingPayload(1000, 5, 1);
        CHECK(fs->pushFile(bytes.data(), frame(1000, dvrImageHeader::KEY, 3000)));
        REQUIRE CHECK(eventually([&] { return fs->getFileSystemPointerCopy().current_pos == 1252; }));
        CHECK(fs->flushDbQueue());

        dvr::testing::LogCapture log;
        calls.full = true;
        for (int i = 1; i <= 30; ++i) {
            CHECK(fs->tryPushFile(bytes.data(), frame(1000, dvrImageHeader::KEY, 3000 + i), 100));
            std::this_thread::sleep_for(std::chrono::milliseconds(10)); // a camera's pace
        }
        CHECK(fs->flushDbQueue());
        CHECK(calls.refused.load() <= 4);
        dvrFileSystemPointer const stopped = fs->getFileSystemPointerCopy();
        CHECK_EQUAL(0, int{stopped.current.page});
        CHECK_EQUAL(1252u, stopped.current_pos);
        wxLog::FlushActive(); // lines logged on the store's threads reach the target through this one
        int reports = 0;
        for (auto const& message : log.messages())
            reports += message.text.find("disk full") != std::string::npos ? 1 : 0;
        CHECK_EQUAL(1, reports);

        calls.full = false;
        int next = 100;
        CHECK(eventually([&] {
            fs->tryPushFile(bytes.data(), frame(1000, dvrImageHeader::KEY, 3000 + next++), 100);
            std::this_thread::sleep_for(std::chrono::milliseconds(10)); // a camera's pace
            return fs->getFileSystemPointerCopy().current_pos > 1252;
        }));
        wxLog::FlushActive();
        CHECK(log.contains("Recording resumed"));
        CHECK(fs->flushDbQueue());
        CHECK_EQUAL(1u, store.count("SELECT * FROM Datum WHERE time_ms = 3000000 AND phys_offset = 0"));
        fs->stopFileWrite();
    }
}
