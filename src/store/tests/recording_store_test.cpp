// Tests of the recording store's main road: cursor moves, index schema, frames written, closed,
// reopened and read back, page recycling and recovery of a group cut short.
#include "database/db_query.h"
#include "database/db_sql.h"
#include "database/recording_index_path.h"
#include "store/file.h"
#include "store/file_system.h"
#include "store/file_thread.h"
#include "store/index_schema.h"
#include "store/store_settings.h"
#include "store/store_watchdog.h"
#include "store/tests/queued_frame.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/temp_folder.h"
#include "tools/installation_layout.h"
#include "tools/path.h"

#include <UnitTest++/UnitTest++.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using dvr::UString;

namespace {

// Runs the whole recording store on temporary folders: frames are pushed, the writer is stopped,
// and then page files and index rows are read independently of the store and compared. Restarts
// and crashes are played by closing the store, altering the index or a page, and opening it again.
// StoreFolder serves stores with an explicit root, MainStoreFolder those that use the default
// capture folders and the global index path. Pushing hands a frame to a writer thread, so a test
// waits for the cursor or stops the store before it looks at results. A record is 252 bytes of
// headers followed by the payload.
UString U(std::string const& text)
{
    return UString::fromUTF8(text);
}

// Partitions keep the order given, since the cursor names one by its place in this table and not
// by its letter. The cursor itself keeps its default.
dvrFileSystemPointer table(std::vector<std::pair<char, std::uint32_t>> const& partitions)
{
    dvrFileSystemPointer pointer;
    for (auto const& [letter, pages] : partitions)
        pointer.partitions[static_cast<std::size_t>(pointer.count++)] = {letter, pages};
    return pointer;
}

// A store folder with a fresh index, small pools and a one-second inserter cycle.
struct StoreFolder {
    // Declared first because root is built from it, and destroyed last, after the members that
    // name paths inside it.
    dvr::testing::TempFolder folder;
    UString root = U(folder.path().string());
    dvrStoreOptions options{64, 533725184, 1, 0, false, {}, 0};

    StoreFolder()
    {
        auto db = dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::BackupIndex, UString(SQLITE3_DATABASE_TYPE), index());
        if (db) {
            dvrIndexSchema::createTables(*db);
            dvrIndexSchema::updateIndexDatabase(*db);
        }
    }
    UString index() const { return U(folder.file("index.db").string()); }
    // Opens a connection of its own for each query. A failed open or query gives no rows, so
    // callers check the row count before they index into the result.
    std::vector<dvrDBRow> rows(std::string const& sql) const
    {
        auto db = dvrDB_sql::doCreate(dvrDBPurpose::BackupIndex, UString(SQLITE3_DATABASE_TYPE), index(), false, false);
        dvrDBCustomQuery query{U(sql)};
        if (!db || !db->executeQuery(query))
            return {};
        return query.getRows();
    }
    void run(std::string const& sql) const
    {
        auto db = dvrDB_sql::doCreate(dvrDBPurpose::BackupIndex, UString(SQLITE3_DATABASE_TYPE), index(), false, false);
        dvrDBCustomQuery query{U(sql)};
        if (db)
            db->executeQuery(query);
    }
    std::unique_ptr<dvrFileSystem> open(dvrFileSystemPointer const& pointer) const
    {
        return std::make_unique<dvrFileSystem>(pointer, root, options);
    }
    std::string page(char letter, int number) const
    {
        return getCaptureFilePath(letter, static_cast<unsigned>(number), root).getUTF8();
    }
};

// A frame of camera 3 with motion in cell 0.
dvrFileQueueData frame(std::uint32_t length, std::uint32_t flags, std::int32_t secs, std::uint16_t ms)
{
    dvrFileQueueData data = store_fixture::queuedFrame(length, flags, dvrTime(secs, ms));
    data.head.motion[0] = 1;
    return data;
}

// Byte i is seed + 7 * i modulo 256. As 7 is odd, all 256 values appear before the pattern
// repeats, so data shifted by less than that does not match.
std::vector<unsigned char> payload(std::uint32_t length, unsigned char seed)
{
    return store_fixture::countingPayload(length, seed, 7);
}

struct Record {
    dvrImageHeader head;
    dvrExtendedImageHeader extended;
    std::vector<unsigned char> payload;
};

// Reads a record straight from the page file: 220 bytes of image header, 32 of extended header,
// then as many payload bytes as the header says. If the headers can't be read whole, the record
// comes back with its defaults and an empty payload, which the comparisons then reject.
Record readRecord(std::string const& path, std::uint32_t offset)
{
    dvrFile file(U(path), false);
    std::array<unsigned char, 252> headers{};
    Record record;
    if (file.read(headers.data(), headers.size(), offset) != 252)
        return record;
    record.head = dvrImageHeader::deserialize(headers.data());
    record.extended = dvrExtendedImageHeader::deserialize(headers.data() + 220);
    record.payload.resize(record.head.length);
    file.read(record.payload.data(), record.head.length, offset + 252);
    return record;
}

// The leading "0" turns an empty text into 0 where std::stoll would throw. A negative value would
// also come out as 0, because parsing stops at the sign, so this suits columns that hold no
// negative numbers.
std::int64_t num(dvrDBRow const& row, char const* column)
{
    return std::stoll("0" + row.get(U(column)).getUTF8());
}

// The main store's world in a folder of its own: the default capture folders under it, the index
// database in the capture folder of "a", and the disk's free bytes as the test sets them.
struct MainStoreFolder {
    dvr::testing::TempFolder folder;
    // The layout and the index path are global to the process. Both are saved as members, before
    // the constructor's body replaces them, and put back by the destructor, so a store using them
    // has to end before this fixture.
    dvr::InstallationLayout const previousLayout = dvr::installationLayout();
    UString const previousIndex = dvr::RecordingIndexPath::instance().get();
    // Shared with the callback in options, which each store receives a copy of. The test can flip
    // it while a store runs, and atomically, as the store may ask from another thread.
    std::shared_ptr<std::atomic<bool>> low = std::make_shared<std::atomic<bool>>(false);
    dvrStoreOptions options{64, 533725184, 1, 0, false, {}, 0};

    MainStoreFolder()
    {
        dvr::InstallationLayout layout = previousLayout;
        layout.stateRoot = U(folder.path().string());
        // Has to come before the calls to capture and index, whose paths follow the installed
        // layout.
        dvr::setInstallationLayout(layout);
        std::filesystem::create_directories(capture('a'));
        auto db = dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::BackupIndex, UString(SQLITE3_DATABASE_TYPE), index());
        if (db) {
            dvrIndexSchema::createTables(*db);
            dvrIndexSchema::updateIndexDatabase(*db);
        }
        dvr::RecordingIndexPath::instance().set(index());
        // Reports either no free bytes at all or 2^50, far more than the small test databases
        // need.
        options.freeDiskSpace = [low = low](UString const&) -> std::optional<std::int64_t> {
            return low->load() ? 0 : std::int64_t{1} << 50;
        };
    }
    ~MainStoreFolder()
    {
        dvr::RecordingIndexPath::instance().set(previousIndex);
        dvr::setInstallationLayout(previousLayout);
    }
    static std::string capture(char letter)
    {
        return getPathWithParams(dvrPathWithParams::DefaultCaptureFolder, 1, U(std::string(1, letter)), {}, {})
            .getUTF8();
    }
    static UString index() { return U(capture('a') + "/index.db"); }
    static std::string page(int number) { return getCaptureFilePath('a', static_cast<unsigned>(number)).getUTF8(); }
    void run(std::string const& sql) const
    {
        auto db = dvrDB_sql::doCreate(dvrDBPurpose::BackupIndex, UString(SQLITE3_DATABASE_TYPE), index(), false, false);
        dvrDBCustomQuery query{U(sql)};
        if (db)
            db->executeQuery(query);
    }
    std::vector<dvrDBRow> rows(std::string const& sql) const
    {
        auto db = dvrDB_sql::doCreate(dvrDBPurpose::BackupIndex, UString(SQLITE3_DATABASE_TYPE), index(), false, false);
        dvrDBCustomQuery query{U(sql)};
        if (!db || !db->executeQuery(query))
            return {};
        return query.getRows();
    }
};

// A page file holding one record of one byte, and its row; the pages' records lie 10 s apart, too far
// for the start to take one as written after the stored position.
void addRow(MainStoreFolder const& store, int page)
{
    dvrImageHeader head;
    head.length = 1;
    // The same flags the store gives a group of one frame: a key frame with an extended header and
    // nothing following.
    head.flags = dvrImageHeader::KEY | dvrImageHeader::EXTENDED;
    head.extHeaderSize = 32;
    head.codec = {'H', '2', '6', '4'};
    dvrExtendedImageHeader extended;
    extended.type = dvrExtendedImageHeader::TYPE_FRAME_TIME;
    // Must agree with the row's time_ms below: page 2 gives 1020 s here and 1020000 ms there.
    extended.timestamp.tv_sec = 1000 + page * 10;
    extended.setCameraID(dvrCameraID(0, 1));
    // 220 + 32 header bytes and one byte of payload, left at zero.
    std::array<char, 253> record{};
    head.serialize(record.data());
    extended.serialize(record.data() + 220);
    std::ofstream(MainStoreFolder::page(page), std::ios::binary).write(record.data(), record.size());
    store.run("INSERT INTO Datum (time_ms, bytes, flags, conditions, codec, camera, phys_partition, phys_fn, "
              "phys_offset) VALUES (" +
              std::to_string(1000000 + page * 10000) + ", 1, " + std::to_string(head.flags) + ", 0, 'H264', 1, 'a', " +
              std::to_string(page) + ", 0)");
}

// A push returns before the frame is on disk, so tests poll the cursor, which moves once the
// writer has placed the record. It holds the offset within a page and says nothing about which
// page.
bool waitForCursor(dvrFileSystem const& fs, std::uint32_t position)
{
    return dvr::testing::eventually("the store's cursor at " + std::to_string(position),
                                    [&] { return fs.getFileSystemPointerCopy().current_pos == position; });
}

} // namespace

SUITE(RecordingStore)
{
    TEST(CursorMovesOverPartitionsWithPages)
    {
        // Partition d has no pages and the cursor must never rest on it. It comes first, so both a
        // fresh cursor and a wrap from the last page of m have to step over it to e.
        dvrFileSystemPointer const base = table({{'d', 0}, {'e', 40}, {'f', 50}, {'k', 50}, {'l', 100}, {'m', 2000}});
        struct Case {
            char const* name;
            bool next;
            int fs, page;
            std::uint32_t pos;
            int wantFs, wantPage;
            std::uint32_t wantPos;
        } const cases[] = {
            {"empty partition skipped", true, 0, 0, 654321, 1, 0, 0},
            {"next page", true, 1, 0, 0, 1, 1, 0},
            {"next partition", true, 2, 49, 0, 3, 0, 0},
            {"wrap to the first", true, 5, 1999, 0, 1, 0, 0},
            {"this keeps the offset", false, 0, 0, 654321, 1, 0, 654321},
            {"this unchanged", false, 1, 22, 654321, 1, 22, 654321},
        };
        for (Case const& test : cases) {
            dvrFileSystemPointer p = base;
            p.current = {static_cast<std::uint8_t>(test.fs), static_cast<std::uint16_t>(test.page)};
            p.current_pos = test.pos;
            // nextFS leaves the current page and starts the new one at offset 0. thisOrNextFS
            // stays if the partition has pages and keeps the offset even when it has to move.
            dvrFileSystemPointer const got = test.next ? nextFS(p) : thisOrNextFS(p);
            CHECK_CASE(test.name, got.current.fs == test.wantFs && got.current.page == test.wantPage &&
                                      got.current_pos == test.wantPos);
        }
        dvrFileSystemPointer lone = table({{'d', 0}});
        lone.current_pos = 654321;
        // With no page anywhere there is nowhere to go, and the answer is a default pointer, not
        // the input with its offset.
        CHECK(nextFS(lone) == dvrFileSystemPointer());
        // Letters are matched without regard to case; l stands at place 4.
        CHECK_EQUAL(4, base.findIndexByLetter('L'));
    }

    TEST(TheOldestFrameIsTheSmallestTimeOfTheIndex)
    {
        StoreFolder folder;
        std::unique_ptr<dvrFileSystem> const store = folder.open(table({{'a', 2}}));
        // An empty index gives no value, which differs from a time of 0.
        CHECK(!store->oldestDatumTime());
        for (char const* time : {"5000", "1000", "3000"})
            folder.run(std::string("INSERT INTO Datum (time_ms, camera, phys_partition, phys_fn, phys_offset) ") +
                       "VALUES (" + time + ", 3, 'a', 0, 0)");
        // The rows were added behind the open store's back and out of order. The right answer
        // therefore needs a fresh look at the index and can't be the first or last row inserted.
        std::optional<std::int64_t> const oldest = store->oldestDatumTime();
        REQUIRE CHECK(oldest.has_value());
        CHECK_EQUAL(1000, *oldest);
    }

    TEST(OldIndexIsUpgradedAndNewOneCreated)
    {
        dvr::testing::TempFolder folder;
        auto db = dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::BackupIndex, UString(SQLITE3_DATABASE_TYPE),
                                                    U(folder.file("index.db").string()));
        REQUIRE CHECK(bool(db));
        // A layout from before the upgrade: time split into seconds and milliseconds, camera split
        // into device and input, and no TimeLookup table. The single row lets each conversion be
        // followed by its numbers.
        dvrDBCustomQuery old{U("CREATE TABLE Datum (id INTEGER, time INTEGER, milliseconds INTEGER, bytes INTEGER, "
                               "flags INTEGER, conditions INTEGER, codec TEXT, from_device INTEGER, from_input "
                               "INTEGER, phys_partition TEXT, phys_fn INTEGER, phys_offset INTEGER, motion_mask "
                               "INTEGER, PRIMARY KEY(id));"
                               "INSERT INTO Datum VALUES (17, 1000, 250, 10, 1, 0, 'H264', 3, 1, 'a', 5, 252, 9);"
                               "CREATE TABLE TextEvent (id INTEGER, time INTEGER);")};
        REQUIRE CHECK(db->executeQuery(old));
        // The answer is false here although the upgrade took place, as the checks below show, so
        // it must not be read as "nothing was done".
        CHECK(!dvrIndexSchema::updateIndexDatabase(*db));

        dvrDBCustomQuery check{U("SELECT id, time_ms, camera, phys_fn, phys_offset, motion_mask FROM Datum")};
        REQUIRE CHECK(db->executeQuery(check) && check.getRows().size() == 1);
        dvrDBRow const& row = check.getRows()[0];
        CHECK_EQUAL(17, num(row, "id"));
        // 1000 s and 250 ms become 1000 * 1000 + 250.
        CHECK_EQUAL(1000250, num(row, "time_ms"));
        // The device goes into the upper 32 bits and the input into the lower: device 3, input 1
        // gives 12884901889.
        CHECK_EQUAL((std::int64_t{3} << 32) + 1, num(row, "camera"));
        CHECK_EQUAL(252, num(row, "phys_offset"));
        dvrDBCustomQuery version{U("PRAGMA user_version")};
        REQUIRE CHECK(db->executeQuery(version) && version.getRows().size() == 1);
        CHECK_EQUAL("100", version.getRows()[0].get(U("user_version")).getUTF8());
        // Counts the lookup table and the two indexes, and would reach 4 if the renamed old table
        // were left behind.
        dvrDBCustomQuery objects{U("SELECT count(*) AS n FROM sqlite_master WHERE name IN ('TimeLookup', "
                                   "'idx_datum_camera_time', 'idx_phys_part_fn', 'Datum_old')")};
        REQUIRE CHECK(db->executeQuery(objects));
        CHECK_EQUAL(3, num(objects.getRows()[0], "n")); // all but Datum_old

        StoreFolder fresh;
        CHECK_EQUAL(1u, fresh.rows("SELECT sql FROM sqlite_master WHERE name='TimeLookup'").size());
        CHECK_EQUAL(0u, fresh.rows("SELECT * FROM Datum").size());
    }

    TEST(FramesReadBackAfterReopen)
    {
        StoreFolder store;
        dvrFileSystemPointer const pointer = table({{'a', 3}, {'b', 2}});
        auto const first = payload(9000, 1); // two blocks
        auto const second = payload(100, 2);
        auto const single = payload(8192, 3);
        {
            auto fs = store.open(pointer);
            CHECK(fs->pushFile(first.data(),
                               frame(9000, dvrImageHeader::KEY | dvrImageHeader::NEXT_FRAME_FOLLOWS, 1000, 7)));
            CHECK(fs->pushFile(second.data(), frame(100, 0, 1000, 47)));
            CHECK(fs->pushFile(single.data(), frame(8192, dvrImageHeader::KEY, 1001, 0)));
            // The push still reports success, so its caller sees no error. The file size and row
            // counts below show that the frame left no trace.
            CHECK(fs->pushFile(single.data(), frame(8192, 0, -5, 0))); // before 1970: dropped
            fs->stopFileWrite();
        }
        // Each record takes its payload plus 252 bytes, without padding: 9000 gives 9252, 100
        // gives 352, and the last ends at 9604 + 8444 = 18048.
        std::uint32_t const offsets[] = {0, 9252, 9252 + 352};
        std::uint32_t const end = offsets[2] + 8192 + 252;
        Record const a = readRecord(store.page('a', 0), offsets[0]);
        CHECK_EQUAL(9000u, a.head.length);
        // The store adds EXTENDED to the flags it was given, since it writes the 32-byte header
        // that carries the exact time and the camera.
        CHECK_EQUAL(dvrImageHeader::KEY | dvrImageHeader::NEXT_FRAME_FOLLOWS | dvrImageHeader::EXTENDED, a.head.flags);
        CHECK_EQUAL(32, a.head.extHeaderSize);
        CHECK_EQUAL(640u, a.head.width);
        CHECK_EQUAL(1u, a.extended.type);
        CHECK_EQUAL(1000, a.extended.timestamp.tv_sec);
        // The frame's 7 ms are stored as microseconds.
        CHECK_EQUAL(7000, a.extended.timestamp.tv_usec);
        CHECK_EQUAL(3u, a.extended.cam_device);
        CHECK_EQUAL(1u, a.extended.cam_input);
        CHECK(a.payload == first);
        Record const b = readRecord(store.page('a', 0), offsets[1]);
        CHECK_EQUAL(dvrImageHeader::EXTENDED, b.head.flags);
        CHECK(b.payload == second);
        CHECK(readRecord(store.page('a', 0), offsets[2]).payload == single);
        CHECK_EQUAL(end, dvrFile::getFileSize(U(store.page('a', 0))));

        // One row per group, for its first frame.
        auto const rows = store.rows("SELECT * FROM Datum ORDER BY time_ms");
        // Three frames are on disk but two groups: the second frame belongs to the first one's
        // group and is reached by reading on from the group's row.
        REQUIRE CHECK_EQUAL(2u, rows.size());
        CHECK_EQUAL(1000007, num(rows[0], "time_ms"));
        CHECK_EQUAL((std::int64_t{3} << 32) + 1, num(rows[0], "camera"));
        CHECK_EQUAL("a", rows[0].get(U("phys_partition")).getUTF8());
        CHECK_EQUAL(0, num(rows[0], "phys_fn"));
        CHECK_EQUAL(0, num(rows[0], "phys_offset"));
        CHECK_EQUAL(9000, num(rows[0], "bytes"));
        CHECK_EQUAL("H264", rows[0].get(U("codec")).getUTF8());
        CHECK_EQUAL(offsets[2], num(rows[1], "phys_offset"));
        auto const stored = store.rows("SELECT * FROM Pointer");
        REQUIRE CHECK_EQUAL(1u, stored.size());
        // The stored position is the end of the last record, which is where the next start
        // resumes.
        CHECK_EQUAL(end, num(stored[0], "phys_offset"));
        CHECK(!store.rows("SELECT * FROM TimeLookup WHERE level=3600 AND time_s=0").empty());

        // Reopened, the store resumes behind the last record.
        {
            auto fs = store.open(pointer);
            CHECK_EQUAL(end, fs->getFileSystemPointerCopy().current_pos);
            CHECK(fs->pushFile(second.data(), frame(100, dvrImageHeader::KEY, 1002, 0)));
            fs->stopFileWrite();
        }
        CHECK(readRecord(store.page('a', 0), end).payload == second);
        CHECK_EQUAL(3u, store.rows("SELECT * FROM Datum").size());
    }

    TEST(ABucketMetAgainAfterAReopenKeepsTheMotionStoredBeforeIt)
    {
        // Two frames of one camera in seconds 1000 and 1001 with motion in different search zones,
        // the store reopened between them as a restart does: each coarser bucket holding both
        // seconds keeps the bits of both.
        StoreFolder store;
        // The same table is used for both runs, so the second store continues the first one's
        // index instead of starting over.
        dvrFileSystemPointer const pointer = table({{'a', 3}});
        auto const bytes = payload(100, 1);
        for (int second = 1000; second <= 1001; ++second) {
            auto fs = store.open(pointer);
            dvrFileQueueData data = frame(100, dvrImageHeader::KEY, second, 0);
            data.head.motion[0] = second == 1000 ? 1 : 0;
            data.head.motion[5] = second == 1000 ? 0 : 0x08; // cell 43: the top right zone
            CHECK(fs->pushFile(bytes.data(), data));
            fs->stopFileWrite();
        }
        // Gives -2 unless exactly one row matches, which covers both a missing bucket and a
        // duplicate. num never returns a negative number, so the marker can't be mistaken for a
        // mask.
        auto const mask = [&](long level, std::int64_t bucket) {
            auto const rows = store.rows("SELECT motion_mask FROM TimeLookup WHERE level=" + std::to_string(level) +
                                         " AND time_s=" + std::to_string(bucket));
            return rows.size() == 1 ? num(rows[0], "motion_mask") : std::int64_t{-2};
        };
        std::int64_t const first = mask(1, 1000);
        std::int64_t const second = mask(1, 1001);
        // The two seconds must have different, non-empty masks. Otherwise a bucket that lost the
        // earlier one could still equal their union.
        CHECK(first > 0 && second > 0 && first != second);
        // Integer division gives the start of the bucket: 1000 / 15 * 15 = 990, which covers 990
        // to 1004 and so holds both seconds. The same is true at the other levels, up to 0 at
        // 3600.
        for (long const level : {5, 15, 60, 300, 900, 3600})
            CHECK_CASE_EQUAL(std::to_string(level), first | second, mask(level, 1000 / level * level));
    }

    TEST(RecordsLaidOutOverSeveralWritesReadBack)
    {
        // A group larger than one write, a frame larger than one write on its own, and a group that
        // no longer fits the page: every record lands at its place, whole, with its own header.
        StoreFolder store;
        // A 9000-byte frame already takes two blocks, so the 1200000-byte one needs more than 133,
        // beyond the usual 64.
        store.options.poolBlocks = 1024;
        // Leaves 3000000 usable bytes a page. The first six records fill 2701512 of them. The
        // first frame of the last group would still fit, ending at 2901764, but its second would
        // end at 3102016, so the whole group moves to page 1: a group is not split across pages.
        store.options.fillLimit = dvrFileSystem::pageMargin + 3000000;
        struct Sent {
            std::uint32_t length;
            std::uint32_t flags;
            std::uint16_t page;
            std::uint32_t offset;
        } const sent[] = {
            {300000, dvrImageHeader::KEY | dvrImageHeader::NEXT_FRAME_FOLLOWS, 0, 0},
            {300000, dvrImageHeader::NEXT_FRAME_FOLLOWS, 0, 300252},
            {300000, dvrImageHeader::NEXT_FRAME_FOLLOWS, 0, 600504},
            {300000, dvrImageHeader::NEXT_FRAME_FOLLOWS, 0, 900756},
            {300000, 0, 0, 1201008},
            {1200000, dvrImageHeader::KEY, 0, 1501260},
            {200000, dvrImageHeader::KEY | dvrImageHeader::NEXT_FRAME_FOLLOWS, 1, 0},
            {200000, 0, 1, 200252},
        };
        std::vector<std::vector<unsigned char>> payloads;
        {
            auto fs = store.open(table({{'a', 2}}));
            for (std::size_t i = 0; i < std::size(sent); ++i) {
                // A different seed for each record, so that a payload stored at another record's
                // place is noticed.
                payloads.push_back(payload(sent[i].length, static_cast<unsigned char>(i * 31)));
                CHECK(fs->pushFile(payloads.back().data(),
                                   frame(sent[i].length, sent[i].flags, 5000, static_cast<std::uint16_t>(i * 40))));
            }
            fs->stopFileWrite();
        }
        for (std::size_t i = 0; i < std::size(sent); ++i) {
            Record const record = readRecord(store.page('a', sent[i].page), sent[i].offset);
            std::string const name = "record " + std::to_string(i);
            CHECK_CASE(name, record.head.length == sent[i].length);
            CHECK_CASE(name, record.head.flags == (sent[i].flags | dvrImageHeader::EXTENDED));
            CHECK_CASE(name, record.extended.timestamp.tv_usec == static_cast<std::int32_t>(i * 40000));
            CHECK_CASE(name, record.payload == payloads[i]);
        }
        // 5 * 300252 + 1200252: page 0 ends where the last group was turned away, with nothing of
        // that group written to it.
        CHECK_EQUAL(2701512u, dvrFile::getFileSize(U(store.page('a', 0))));
        auto const rows = store.rows("SELECT * FROM Datum ORDER BY time_ms");
        REQUIRE CHECK_EQUAL(3u, rows.size());
        // The places in sent where the three groups begin; these are the frames that have index
        // rows.
        std::size_t const firsts[] = {0, 5, 6};
        for (std::size_t r = 0; r < 3; ++r) {
            Sent const& first = sent[firsts[r]];
            CHECK_EQUAL(first.page, num(rows[r], "phys_fn"));
            CHECK_EQUAL(first.offset, num(rows[r], "phys_offset"));
            CHECK_EQUAL(first.length, num(rows[r], "bytes"));
        }
        auto const stored = store.rows("SELECT * FROM Pointer");
        REQUIRE CHECK_EQUAL(1u, stored.size());
        CHECK_EQUAL(1, num(stored[0], "phys_fn"));
        // Two records of 200252 bytes on page 1.
        CHECK_EQUAL(400504, num(stored[0], "phys_offset"));
    }

    TEST(PagesAreRecycledOldestFirst)
    {
        StoreFolder store;
        // A 1000-byte frame makes a record of 1252 bytes. The margin is added because the store
        // keeps that much of the limit free.
        store.options.fillLimit = dvrFileSystem::pageMargin + 2 * 1252; // two 1000-byte frames a page
        auto const bytes = payload(1000, 9);
        {
            auto fs = store.open(table({{'a', 1}, {'b', 1}}));
            // Five frames for two pages of two, so the fifth forces the store back to the oldest
            // page while it runs.
            for (int i = 0; i < 5; ++i) {
                CHECK(fs->pushFile(bytes.data(), frame(1000, dvrImageHeader::KEY, 2000 + i, 0)));
            }
            fs->stopFileWrite();
        }
        // a0: frames 0, 1; b0: frames 2, 3; a0 again: frame 4, after the rows of 0 and 1 were deleted.
        auto const rows = store.rows("SELECT * FROM Datum ORDER BY time_ms");
        // Rows of a recycled page must go, or they would point at bytes that now belong to another
        // frame. Frame 1 loses its row too, although its place at offset 1252 is not yet
        // overwritten.
        REQUIRE CHECK_EQUAL(3u, rows.size());
        struct Want {
            std::int64_t secs;
            char const* letter;
            std::int64_t offset;
        } const want[] = {{2002, "b", 0}, {2003, "b", 1252}, {2004, "a", 0}};
        for (std::size_t i = 0; i < 3; ++i) {
            CHECK_EQUAL(want[i].secs * 1000, num(rows[i], "time_ms"));
            CHECK_EQUAL(want[i].letter, rows[i].get(U("phys_partition")).getUTF8());
            CHECK_EQUAL(want[i].offset, num(rows[i], "phys_offset"));
            Record const record =
                readRecord(store.page(want[i].letter[0], 0), static_cast<std::uint32_t>(want[i].offset));
            CHECK_EQUAL(want[i].secs, record.extended.timestamp.tv_sec);
        }
    }

    TEST(CursorSeededNearThePageEnd)
    {
        // The record needs 1252 bytes. From 533707548 it ends at 533708800, exactly 16384 below
        // the fill limit of 533725184, and stays on page 0. Starting one byte later it would pass
        // that point, so it goes to the start of page 1.
        struct Case {
            char const* name;
            std::uint32_t start;
            std::uint16_t page;
            std::uint32_t offset;
        } const cases[] = {
            {"fits exactly", 533707548, 0, 533707548},
            {"one byte over", 533707549, 1, 0},
        };
        for (Case const& test : cases) {
            StoreFolder store;
            dvrFileSystemPointer pointer = table({{'a', 2}});
            // The fresh index stores no position, so the store begins at the cursor of the table
            // it is given.
            pointer.current_pos = test.start;
            auto const bytes = payload(1000, 4);
            {
                auto fs = store.open(pointer);
                CHECK_CASE(test.name, fs->pushFile(bytes.data(), frame(1000, dvrImageHeader::KEY, 3000, 0)));
                fs->stopFileWrite();
            }
            auto const rows = store.rows("SELECT * FROM Datum");
            REQUIRE CHECK_CASE(test.name, rows.size() == 1);
            CHECK_CASE(test.name, num(rows[0], "phys_fn") == test.page && num(rows[0], "phys_offset") == test.offset);
            CHECK_CASE(test.name, readRecord(store.page('a', test.page), test.offset).payload == bytes);
        }
    }

    TEST(GroupCutShortIsClosedOnStopAndRecovery)
    {
        StoreFolder store;
        dvrFileSystemPointer const pointer = table({{'a', 2}});
        auto const bytes = payload(500, 5);
        {
            auto fs = store.open(pointer);
            CHECK(fs->pushFile(bytes.data(),
                               frame(500, dvrImageHeader::KEY | dvrImageHeader::NEXT_FRAME_FOLLOWS, 4000, 0)));
            // Brings the group's row into the index while the group is still open, so closing the
            // group later has to correct a row that is already stored.
            CHECK(fs->flushDbQueue());
            fs->stopFileWrite(); // the group never got its last frame
        }
        // Stopping clears NEXT_FRAME_FOLLOWS in the record on disk. With the flag left set, a
        // reader would go on into whatever bytes come next.
        CHECK_EQUAL(dvrImageHeader::KEY | dvrImageHeader::EXTENDED, readRecord(store.page('a', 0), 0).head.flags);

        // As after a crash: the last record still says more follows, and a row names bytes behind the
        // stored position.
        {
            dvrFile file(U(store.page('a', 0)), false);
            Record record = readRecord(store.page('a', 0), 0);
            record.head.flags |= dvrImageHeader::NEXT_FRAME_FOLLOWS;
            // Just the image header is written back. The extended header and the payload behind it
            // keep their bytes.
            std::array<unsigned char, 220> head{};
            record.head.serialize(head.data());
            file.write(head.data(), head.size(), 0);
        }
        // Offset 752 is 500 + 252, the end of the real record and the stored position, so this row
        // points at bytes that were never written.
        store.run("INSERT INTO Datum (time_ms, bytes, flags, conditions, codec, camera, phys_partition, phys_fn, "
                  "phys_offset) VALUES (4001000, 500, 1, 0, 'H264', 1, 'a', 0, 752)");
        {
            auto fs = store.open(pointer);
            // The start neither moves on for the invented row nor falls back because the last
            // group was open.
            CHECK_EQUAL(752u, fs->getFileSystemPointerCopy().current_pos);
            fs->stopFileWrite();
        }
        CHECK_EQUAL(dvrImageHeader::KEY | dvrImageHeader::EXTENDED, readRecord(store.page('a', 0), 0).head.flags);
        auto const rows = store.rows("SELECT * FROM Datum");
        // The invented row is gone and the real one is kept, with flags that match the record
        // repaired on disk.
        REQUIRE CHECK_EQUAL(1u, rows.size());
        CHECK_EQUAL(dvrImageHeader::KEY | dvrImageHeader::EXTENDED, num(rows[0], "flags"));
    }

    TEST(TheWriterReportsToTheWatchdogFromItsStartToItsEnd)
    {
        // The calls arrive on the store's writer thread while the test reads from its own, hence
        // the atomics. The plain name is safe to read because key is stored after it and the test
        // looks at it after the writer has ended.
        struct Watchdog : dvr::StoreWatchdog {
            std::atomic<void*> key = nullptr;
            std::atomic<int> timeout = 0;
            std::string name; // written before key
            std::atomic<int> reports = 0;
            std::atomic<int> reportsAfterRemove = 0;
            std::atomic<bool> removed = false;
            void add(void* thread, int seconds, char const* text) override
            {
                name = text;
                timeout = seconds;
                key = thread;
            }
            void report(void* thread) override
            {
                // Counts reports made under the registered key, and keeps those after removal
                // apart, so a late one can be told from a normal one.
                if (thread == key.load())
                    ++(removed ? reportsAfterRemove : reports);
            }
            void remove(void* thread) override { removed = thread == key.load(); }
        };
        // Installed before the store is opened, so that it is there when the writer starts and
        // registers, and declared first so that it outlives the store.
        dvr::Installed<dvr::StoreWatchdog, Watchdog> watchdog;
        StoreFolder store;
        auto fs = store.open(table({{'a', 2}}));
        // Also while it waits for frames: its wait lasts at most 500 ms.
        dvr::testing::eventually("three watchdog reports", [&] { return watchdog.reports >= 3; });
        CHECK(watchdog.reports >= 3);
        CHECK(!watchdog.removed);
        fs->stopFileWrite();
        // Shows that the writer registered at all. With a null key, the comparison in remove could
        // also succeed for a null thread.
        REQUIRE CHECK(watchdog.key.load() != nullptr);
        CHECK_EQUAL(200, watchdog.timeout.load());
        CHECK_EQUAL("file system", watchdog.name);
        CHECK(watchdog.removed);
        CHECK_EQUAL(0, watchdog.reportsAfterRemove.load());
    }

    TEST(RetentionReadsTheAgeSettingAtEveryCycle)
    {
        struct Settings : dvr::StoreSettings {
            // 0 stands for no limit on age: the three-day-old row survives as long as this is the
            // value.
            std::atomic<int> days = 0;
            bool gopIndex() override { return false; }
            int maxRecordDays() override { return days.load(); }
            int maxPlateDays() override { return 0; }
        };
        dvr::Installed<dvr::StoreSettings, Settings> settings;
        StoreFolder store;
        // The fixture sets a fixed 0 here. Without it the store asks the installed settings, which
        // the test can change while it runs.
        store.options.maxRecordDays.reset();
        auto const bytes = payload(100, 7);
        // The real time, because the age of a frame is measured against the present.
        std::int32_t const now = dvrTime::now().secs();
        auto fs = store.open(table({{'a', 2}}));
        CHECK(fs->pushFile(bytes.data(), frame(100, dvrImageHeader::KEY, now - 3 * 86400, 0)));
        CHECK(fs->pushFile(bytes.data(), frame(100, dvrImageHeader::KEY, now, 0)));
        // Both records of 352 bytes must be on the page first; a flush before that could miss the
        // second one's row.
        REQUIRE CHECK(waitForCursor(*fs, 2 * 352));
        CHECK(fs->flushDbQueue());
        CHECK(fs->flushDbQueue());
        CHECK_EQUAL(2u, store.rows("SELECT * FROM Datum").size());
        settings.days = 1;
        // Nothing but the setting changed since the last flush, and the store was not reopened.
        // One cycle is enough to drop the frame of three days ago and keep the present one.
        CHECK(fs->flushDbQueue());
        auto const rows = store.rows("SELECT * FROM Datum");
        REQUIRE CHECK_EQUAL(1u, rows.size());
        CHECK_EQUAL(std::int64_t{now} * 1000, num(rows[0], "time_ms"));
        fs->stopFileWrite();
    }

    TEST(RecordsBehindTheStoredPositionAreIndexedAtStart)
    {
        StoreFolder store;
        dvrFileSystemPointer const pointer = table({{'a', 2}});
        auto const bytes = payload(1000, 6);
        {
            auto fs = store.open(pointer);
            for (int i = 0; i < 3; ++i)
                CHECK(fs->pushFile(bytes.data(), frame(1000, dvrImageHeader::KEY, 5000 + i, 0)));
            fs->stopFileWrite();
        }
        // As after a crash: the last two records never reached the index, and behind them lies a record
        // of the page's previous round, complete but older.
        store.run("UPDATE Pointer SET phys_offset = 1252");
        // Offsets 1252 and 2504 lose their rows, while their bytes stay on the page behind the
        // stored position.
        store.run("DELETE FROM Datum WHERE phys_offset >= 1252");
        {
            dvrFile file(U(store.page('a', 0)), false);
            std::array<unsigned char, 1252> old{};
            REQUIRE CHECK_EQUAL(1252, file.read(old.data(), old.size(), 0));
            // Changes the time inside a copy of the first record and leaves the rest valid. Its
            // time of 4000 s, before the 5002 s of the record in front of it, is then the one sign
            // that it belongs to an earlier round.
            dvrExtendedImageHeader extended = dvrExtendedImageHeader::deserialize(old.data() + 220);
            extended.timestamp.tv_sec = 4000;
            extended.serialize(old.data() + 220);
            CHECK_EQUAL(1252, file.write(old.data(), old.size(), 3 * 1252));
        }
        {
            auto fs = store.open(pointer);
            // The start takes in the records at 1252 and 2504 and stops at 3756, in front of the
            // older one. New frames will overwrite that one.
            CHECK_EQUAL(3u * 1252, fs->getFileSystemPointerCopy().current_pos);
            fs->stopFileWrite();
        }
        auto const rows = store.rows("SELECT * FROM Datum ORDER BY time_ms");
        REQUIRE CHECK_EQUAL(3u, rows.size());
        for (int i = 0; i < 3; ++i) {
            CHECK_EQUAL((5000 + i) * 1000, num(rows[static_cast<std::size_t>(i)], "time_ms"));
            CHECK_EQUAL(i * 1252, num(rows[static_cast<std::size_t>(i)], "phys_offset"));
            CHECK_EQUAL(dvrImageHeader::KEY | dvrImageHeader::EXTENDED,
                        num(rows[static_cast<std::size_t>(i)], "flags"));
        }
        // The position found by the scan was also written back, so the next start does not depend
        // on scanning the same records again.
        CHECK_EQUAL(3 * 1252, num(store.rows("SELECT * FROM Pointer")[0], "phys_offset"));

        // The writer went on onto the next page after the last commit.
        StoreFolder paged;
        paged.options.fillLimit = dvrFileSystem::pageMargin + 2 * 1252; // two frames a page
        dvrFileSystemPointer const ring = table({{'a', 4}});
        {
            auto fs = paged.open(ring);
            for (int i = 0; i < 3; ++i)
                CHECK(fs->pushFile(bytes.data(), frame(1000, dvrImageHeader::KEY, 5000 + i, 0)));
            fs->stopFileWrite();
        }
        // Puts the stored position back behind the first record. The second is still on page 0 and
        // the third on page 1, so the scan has to cross a page change.
        paged.run("UPDATE Pointer SET phys_fn = 0, phys_offset = 1252");
        paged.run("DELETE FROM Datum WHERE time_ms >= 5001000");
        {
            auto fs = paged.open(ring);
            dvrFileSystemPointer const resumed = fs->getFileSystemPointerCopy();
            CHECK_EQUAL(1, int{resumed.current.page});
            // Behind the third record, the single one on page 1.
            CHECK_EQUAL(1252u, resumed.current_pos);
            fs->stopFileWrite();
        }
        auto const pages = paged.rows("SELECT phys_fn, phys_offset FROM Datum ORDER BY time_ms");
        REQUIRE CHECK_EQUAL(3u, pages.size());
        CHECK_EQUAL(1252, num(pages[1], "phys_offset"));
        CHECK_EQUAL(1, num(pages[2], "phys_fn"));
        CHECK_EQUAL(0, num(pages[2], "phys_offset"));
    }
    TEST(ApplyingALayoutKeepsTheLivePositionAndPendingWork)
    {
        StoreFolder store;
        auto const bytes = payload(1000, 8);
        auto fs = store.open(table({{'a', 2}, {'b', 2}}));
        CHECK(fs->pushFile(bytes.data(), frame(1000, dvrImageHeader::KEY, 6000, 0)));
        // The frame has to be on the page before the table changes, or the position to be kept
        // would not exist yet.
        REQUIRE CHECK(waitForCursor(*fs, 1252));
        CHECK(fs->flushDbQueue());
        // Left waiting when the layout is applied. The value 7 found in the first row at the end
        // shows that queued statements survive the change.
        fs->enqueueSQL(U("UPDATE Datum SET conditions = 7"));
        // The same partitions in another order, with a page more for a. The writer must stay on
        // page 0 of a at offset 1252, so its partition number has to change from 0 to 1.
        fs->applyLayout(table({{'b', 2}, {'a', 3}}));
        dvrFileSystemPointer const moved = fs->getFileSystemPointerCopy();
        CHECK_EQUAL(1, int{moved.current.fs});
        CHECK_EQUAL(0, int{moved.current.page});
        CHECK_EQUAL(1252u, moved.current_pos);
        CHECK_EQUAL(3u, moved.partitions[1].pages);
        CHECK(fs->pushFile(bytes.data(), frame(1000, dvrImageHeader::KEY, 6001, 0)));
        REQUIRE CHECK(waitForCursor(*fs, 2 * 1252));

        // The page being written leaves the table: the next frame goes to a page recycled first.
        store.run("INSERT INTO Datum (time_ms, bytes, flags, conditions, codec, camera, phys_partition, phys_fn, "
                  "phys_offset) VALUES (1000, 1, 1, 0, 'H264', 1, 'c', 1, 0)");
        // Partition a is no longer in the table, so the writer can't go on there. It takes page 1
        // of c, the one with a row, and not page 0. The old row is deleted before the page is
        // reused, which leaves three rows in all.
        fs->applyLayout(table({{'c', 2}}));
        CHECK(fs->pushFile(bytes.data(), frame(1000, dvrImageHeader::KEY, 6002, 0)));
        fs->stopFileWrite();
        auto const rows = store.rows("SELECT * FROM Datum ORDER BY time_ms");
        REQUIRE CHECK_EQUAL(3u, rows.size());
        CHECK_EQUAL(7, num(rows[0], "conditions"));
        CHECK_EQUAL(1252, num(rows[1], "phys_offset"));
        CHECK_EQUAL("a", rows[1].get(U("phys_partition")).getUTF8());
        CHECK_EQUAL("c", rows[2].get(U("phys_partition")).getUTF8());
        CHECK_EQUAL(1, num(rows[2], "phys_fn"));
        CHECK_EQUAL(0, num(rows[2], "phys_offset"));
        CHECK(readRecord(store.page('c', 1), 0).payload == bytes);
    }

    // Space counts as low when the free bytes are fewer than the database's size plus 100 MiB, and
    // just for the partition whose capture folder holds the database. If the free space can't be
    // found out, the answer is not low, so a failed query removes no recordings.
    TEST(LowDiskSpaceIsTheIndexDatabasesDiskOnly)
    {
        MainStoreFolder store;
        std::string const database = MainStoreFolder::capture('a') + "/big.db";
        std::int64_t const GiB = std::int64_t{1} << 30;
        struct Case {
            // 1.09 GiB free beside a 1 GiB database leaves about 92 MiB, less than the 100 needed.
            // With 3 GiB of each nothing is left over, so the need grows with the database and is
            // no fixed amount.
            char const* name;
            char letter;
            std::int64_t databaseBytes;
            std::optional<std::int64_t> freeBytes;
            bool low;
        } const cases[] = {
            {"1 GiB database, 1.09 GiB free", 'a', GiB, GiB * 109 / 100, true},
            {"another partition", 'b', GiB, GiB * 109 / 100, false},
            {"3 GiB database, 3 GiB free", 'a', 3 * GiB, 3 * GiB, true},
            {"exactly 100 MiB to spare", 'a', GiB, GiB + 104857600, false},
            {"the query fails", 'a', GiB, std::nullopt, false},
        };
        for (Case const& test : cases) {
            std::ofstream{database}.close();
            // Sets the size without writing the data, so the test can use databases of several
            // GiB.
            std::filesystem::resize_file(database, static_cast<std::uintmax_t>(test.databaseBytes));
            auto const freeSpace = [&](UString const&) { return test.freeBytes; };
            CHECK_CASE(test.name, tooLowDiskSpace(test.letter, U(database), freeSpace) == test.low);
        }
        std::filesystem::remove(database);
        // Without a database file there is no size to compare with, and even a full disk is not
        // reported as low.
        CHECK(!tooLowDiskSpace('a', U(database), [](UString const&) { return std::optional<std::int64_t>(0); }));
    }

    TEST(LowDiskSpaceRemovesPagesAheadOnlyOnceTheirRowsAreGone)
    {
        MainStoreFolder store;
        // With one frame a page, each further frame causes a page change, the moment at which
        // space is looked at again.
        store.options.fillLimit = dvrFileSystem::pageMargin + 1252; // one 1000-byte frame a page
        for (int page = 0; page < 6; ++page)
            addRow(store, page);
        store.run("INSERT INTO Pointer (id, type, phys_partition, phys_fn, phys_offset) VALUES (0, 'record_store', "
                  "'a', 0, 0)");
        dvrFileSystemPointer const pointer = table({{'a', 6}});
        *store.low = true;
        {
            // At start, three pages ahead of the cursor (unless the writer is stopped first).
            // On the heap: the thread checker would take its locks for those of a later test's object
            // at the same stack place.
            auto const fsOwner = std::make_unique<dvrFileSystem>(pointer, UString(), store.options);
            dvrFileSystem& fs = *fsOwner;
            dvr::testing::eventually("page 3 removed",
                                     [] { return !std::filesystem::exists(MainStoreFolder::page(3)); });
            fs.stopFileWrite();
        }
        // Pages 1 to 3 are removed. Page 0 stays because the cursor is on it, and 4 and 5 lie
        // beyond the three pages ahead.
        for (int page = 0; page < 6; ++page)
            CHECK_CASE(std::to_string(page).c_str(),
                       std::filesystem::exists(MainStoreFolder::page(page)) == (page == 0 || page > 3));
        // The rows of 4 and 5 remain. Those of 1 to 3 went with their files, so that no row names
        // a page that no longer exists.
        CHECK_EQUAL(2u, store.rows("SELECT * FROM Datum").size()); // page 0's was at the resume position

        // At a page change, the page after the new one.
        *store.low = false;
        // Moves the resume position to page 3, whose file the first run removed, so the next frame
        // has to create it again.
        store.run("UPDATE Pointer SET phys_fn = 3");
        auto const bytes = payload(1000, 9);
        auto fs = std::make_unique<dvrFileSystem>(pointer, UString(), store.options);
        CHECK(fs->pushFile(bytes.data(), frame(1000, dvrImageHeader::KEY, 7000, 0)));
        // The first frame must be placed while space is still ample; otherwise the removal could
        // start before the page change this part is about.
        REQUIRE CHECK(waitForCursor(*fs, 1252));
        *store.low = true;
        // Page 3 is full, so this frame goes to page 4. With the disk now low, page 5 is removed
        // as the one after it.
        CHECK(fs->pushFile(bytes.data(), frame(1000, dvrImageHeader::KEY, 7001, 0)));
        fs->stopFileWrite();
        CHECK(!std::filesystem::exists(MainStoreFolder::page(5)));
        CHECK(readRecord(MainStoreFolder::page(4), 0).payload == bytes);
        auto const rows = store.rows("SELECT phys_fn FROM Datum ORDER BY phys_fn");
        std::vector<std::int64_t> pages;
        for (dvrDBRow const& row : rows)
            pages.push_back(num(row, "phys_fn"));
        // One row each for the two new frames. The old row of page 4 went when the page was
        // reused, that of page 5 with its file.
        CHECK(pages == (std::vector<std::int64_t>{3, 4}));
    }

    // The search walks from the starting page to the end of the table and picks the file with the
    // oldest change time, the earlier page winning a tie. It does not go round: starting at a2, it
    // never sees a0 with its 99 s and stays at a2. Missing files are passed over, and with none at
    // all the start is kept.
    TEST(StoreWithoutRowsStartsAtThePageChangedLeastRecently)
    {
        dvr::testing::TempFolder folder;
        UString const root = U(folder.path().string());
        dvrFileSystemPointer const base = table({{'a', 3}, {'b', 2}});
        struct Case {
            char const* name;
            int startFs, startPage;
            std::vector<int> ages; // seconds before now of a0, a1, a2, b0, b1; -1: no file
            int wantFs, wantPage;
        } const cases[] = {
            {"oldest in the second partition", 0, 0, {5, 9, 7, 20, 3}, 1, 0},
            {"the first of equals", 0, 0, {5, 9, 9, 1, 1}, 0, 1},
            {"missing files passed over", 0, 0, {-1, 2, -1, 1, 8}, 1, 1},
            {"the walk ends where it wraps", 0, 2, {99, 0, 5, 3, 1}, 0, 2},
            {"no files at all", 1, 1, {-1, -1, -1, -1, -1}, 1, 1},
        };
        // Taken once for all cases, so that equal ages give exactly equal file times; the case
        // with two equal pages depends on it.
        auto const now = std::filesystem::file_time_type::clock::now();
        for (Case const& test : cases) {
            for (int i = 0; i < 5; ++i) {
                std::filesystem::path const file =
                    getCaptureFilePath(i < 3 ? 'a' : 'b', static_cast<unsigned>(i < 3 ? i : i - 3), root).getUTF8();
                std::filesystem::create_directories(file.parent_path());
                // The folder is shared by the cases, so a file from the previous one has to go
                // before an age of -1 can mean that there is none.
                std::filesystem::remove(file);
                if (test.ages[static_cast<std::size_t>(i)] < 0)
                    continue;
                std::ofstream{file} << "x";
                // Comes after the stream has been closed at the end of its statement, since
                // writing would set the time to the present again.
                std::filesystem::last_write_time(file,
                                                 now - std::chrono::seconds(test.ages[static_cast<std::size_t>(i)]));
            }
            dvrFileSystemPointer start = base;
            start.current = {static_cast<std::uint8_t>(test.startFs), static_cast<std::uint16_t>(test.startPage)};
            dvrFileSystemPointer const got = leastRecentlyChangedPage(start, root);
            CHECK_CASE(test.name, got.current.fs == test.wantFs && got.current.page == test.wantPage);
        }
    }
}
