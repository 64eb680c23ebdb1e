// Tests of the check of index rows against page files: a store written by the recorder, then broken
// one way per case, in its file or in its rows.
#include "database/db_query.h"
#include "database/db_sql.h"
#include "store/file_system.h"
#include "store/index_schema.h"
#include "store/store_check.h"
#include "testing/case_check.h"
#include "testing/temp_folder.h"

#include <UnitTest++/UnitTest++.h>
#include <memory>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using dvr::UString;

namespace store_check_fixture {

// Records a small store, breaks a copy of it in one way per case and compares what the store check
// reports with the expected row and reason. The fixture's constructor builds index and page file
// and stops the recorder before any test touches them. Breaks then go either to the page file
// directly or to the index rows through SQL, and a new check reads both. Two further tests cover
// the raw bytes returned for a row and the errors for an index that is absent or has no tables.
UString U(std::string const& text)
{
    return UString::fromUTF8(text);
}

// A store folder with three frames of one camera recorded into page 0 of space "a": 1000, 300 and 500
// bytes of payload, 40 ms apart.
struct RecordedStore {
    // Declared first because members are initialized in order of declaration, and both paths below
    // are built from it.
    dvr::testing::TempFolder folder;
    std::filesystem::path index = folder.file("index.db");
    std::filesystem::path page = folder.path() / "a" / "vlx0000.tt";

    RecordedStore()
    {
        auto db = dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::BackupIndex, UString(SQLITE3_DATABASE_TYPE),
                                                    U(index.string()));
        // The schema update runs only on tables that were created, and both steps come before the
        // store opens on this folder.
        if (db && dvrIndexSchema::createTables(*db))
            dvrIndexSchema::updateIndexDatabase(*db);
        dvrFileSystemPointer pointer;
        // Space "a" gets two pages, but the three records fit in page 0, so page 1 never receives
        // a record. The case of the missing page file points a row there.
        pointer.partitions[0] = {'a', 2};
        pointer.count = 1;
        // On the heap: the thread checker would take its locks for those of a later test's object
        // at the same stack place.
        auto const storeOwner = std::make_unique<dvrFileSystem>(pointer, U(folder.path().string()),
                                                                dvrStoreOptions{64, 533725184, 1, 0, false, {}, 0});
        dvrFileSystem& store = *storeOwner;
        // Each record takes 252 bytes of headers plus its payload: 0 + 252 + 1000 = 1252, 1252 +
        // 252 + 300 = 1804, and 1804 + 252 + 500 = 2556. The offsets in the tests depend on these
        // lengths and their order.
        std::uint32_t const lengths[] = {1000, 300, 500};
        for (int i = 0; i < 3; ++i) {
            // Record i is filled with the byte i + 1, so a payload shows which record it came
            // from.
            std::vector<unsigned char> const payload(lengths[i], static_cast<unsigned char>(i + 1));
            dvrFileQueueData data;
            data.head.length = lengths[i];
            // Only the first frame is a key frame. The second has flags 0, so setting a bit in its
            // row, or copying the first record's headers over it, gives a difference in flags.
            data.head.flags = i == 0 ? dvrImageHeader::KEY : 0;
            data.head.codec = {'H', '2', '6', '4'};
            data.time = dvrTime(1700000000, static_cast<std::uint16_t>(i * 40));
            data.camera = dvrCameraID(3, 0);
            store.pushFile(payload.data(), data);
        }
        // Recording must end before the constructor returns, since the tests resize the page,
        // rewrite it and count its rows at once.
        store.stopFileWrite();
    }
    // Uses a connection of its own, closed on return, so the change is in the index before the
    // check opens it. A failed statement isn't reported here; the case then fails because no fault
    // is found.
    void run(std::string const& sql) const
    {
        auto db = dvrDB_sql::doCreate(dvrDBPurpose::BackupIndex, UString(SQLITE3_DATABASE_TYPE), U(index.string()),
                                      false, false);
        dvrDBCustomQuery query{U(sql)};
        if (db)
            db->executeQuery(query);
    }
    dvr::StoreCheck check() const { return dvr::StoreCheck(folder.path(), index); }
};

} // namespace store_check_fixture

SUITE(StoreCheck)
{
    using store_check_fixture::RecordedStore;
    using store_check_fixture::U;

    TEST(EachBrokenRowIsReportedWithItsReason)
    {
        // The records lie at 0, 1252 and 1804; the page ends at 2556.
        struct Case {
            char const* name;
            // Receives the finished store and may change its page file or its rows, but must keep
            // all three rows, as their number is checked for every case.
            std::function<void(RecordedStore&)> breakIt;
            std::int64_t brokenRow; // 0: none
            // A part of the expected reason, not its whole text. For the torn record, the file
            // ends at 1804 + 252 + 100, which leaves 352 of the record's 252 + 500 = 752 bytes.
            char const* reason;
        } const cases[] = {
            {"intact", [](RecordedStore&) {}, 0, ""},
            {"torn last record", [](RecordedStore& s) { std::filesystem::resize_file(s.page, 1804 + 252 + 100); }, 3,
             "cut short: 352 of 752 bytes"},
            {"headers of the last record cut",
             [](RecordedStore& s) { std::filesystem::resize_file(s.page, 1804 + 100); }, 3, "past the end"},
            {"row past the end", [](RecordedStore& s) { s.run("UPDATE Datum SET phys_offset = 4000 WHERE id = 1"); }, 1,
             "past the end of its page file (2556 bytes)"},
            {"row inside a record", [](RecordedStore& s) { s.run("UPDATE Datum SET phys_offset = 500 WHERE id = 1"); },
             1, "no valid record header"},
            {"page file missing", [](RecordedStore& s) { s.run("UPDATE Datum SET phys_fn = 1 WHERE id = 2"); }, 2,
             "missing"},
            {"no recording space", [](RecordedStore& s) { s.run("UPDATE Datum SET phys_partition = '' WHERE id = 2"); },
             2, "no place"},
            {"length", [](RecordedStore& s) { s.run("UPDATE Datum SET bytes = 301 WHERE id = 2"); }, 2,
             "payload length 300 in the record, 301 in the row"},
            {"flags", [](RecordedStore& s) { s.run("UPDATE Datum SET flags = flags | 1 WHERE id = 2"); }, 2, "flags"},
            {"codec", [](RecordedStore& s) { s.run("UPDATE Datum SET codec = 'MJPG' WHERE id = 2"); }, 2,
             "codec \"H264\" in the record, \"MJPG\" in the row"},
            {"camera", [](RecordedStore& s) { s.run("UPDATE Datum SET camera = camera + 1 WHERE id = 2"); }, 2,
             "camera"},
            {"capture time", [](RecordedStore& s) { s.run("UPDATE Datum SET time_ms = time_ms - 40 WHERE id = 3"); }, 3,
             "capture time 1700000000080 in the record, 1700000000040 in the row"},
            {"record overwritten",
             [](RecordedStore& s) {
                 // Another record's headers written over the second one after its row was committed.
                 std::fstream file(s.page, std::ios::in | std::ios::out | std::ios::binary);
                 std::array<char, 252> headers{};
                 file.read(headers.data(), headers.size());
                 // A file stream needs a seek between reading and writing. This one also moves
                 // from the end of the first headers, 252, to the start of the second record.
                 file.seekp(1252);
                 file.write(headers.data(), headers.size());
             },
             2, "payload length 1000 in the record, 300 in the row; flags"},
        };
        for (Case const& c : cases) {
            // A new store for each case keeps one break from adding to the next.
            RecordedStore store;
            c.breakIt(store);
            dvr::StoreCheckResult const result = store.check().run();
            CHECK_CASE(c.name, result.error.empty());
            CHECK_CASE_EQUAL(c.name, std::size_t{3}, result.rows.size());
            if (c.brokenRow == 0) {
                CHECK_CASE(c.name, result.ok());
                continue;
            }
            // Ends the test unless there is exactly one fault, because the lines below read the
            // first element.
            REQUIRE CHECK_CASE_EQUAL(c.name, std::size_t{1}, result.faults.size());
            CHECK_CASE_EQUAL(c.name, c.brokenRow, result.faults[0].row.id);
            CHECK_CASE(c.name, result.faults[0].reason.find(c.reason) != std::string::npos);
            // A row with several differences still counts as one broken row, as in the overwritten
            // record, where both length and flags differ.
            CHECK_CASE_EQUAL(c.name, "3 rows checked, 1 broken", result.summary());
        }
    }

    TEST(RecordBytesAreTheHeadersAndPayloadOfTheRow)
    {
        RecordedStore store;
        auto const rows = store.check().readRows();
        REQUIRE CHECK(rows && rows->size() == 3u);
        // Index 1 is the second record, at offset 1252 with 300 bytes of payload.
        auto const bytes = store.check().recordBytes((*rows)[1]);
        REQUIRE CHECK(bytes.has_value());
        CHECK_EQUAL(252u + 300u, bytes->size());
        // The last byte is the second record's fill value, which shows that the read ended within
        // the right payload.
        CHECK_EQUAL(2, bytes->back());
        CHECK_EQUAL("a/vlx0000.tt@1252", (*rows)[1].where());
    }

    TEST(AnIndexThatCannotBeReadIsAnErrorNotAnEmptyStore)
    {
        dvr::testing::TempFolder folder;
        CHECK(dvr::StoreCheck::findIndexes(folder.path()).empty());
        dvr::StoreCheckResult const missing = dvr::StoreCheck(folder.path(), folder.file("index.db")).run();
        CHECK(!missing.ok());
        CHECK(missing.summary().starts_with("index not checked: cannot open"));
        // Opened read-only, the check made no file.
        CHECK(!std::filesystem::exists(folder.file("index.db")));

        std::filesystem::create_directories(folder.path() / "b");
        // Folder "a" stays without an index, so the search must pass over it and return only the
        // one in "b".
        std::filesystem::create_directories(folder.path() / "a");
        auto db = dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::BackupIndex, UString(SQLITE3_DATABASE_TYPE),
                                                    U((folder.path() / "b" / "index.db").string()));
        REQUIRE CHECK(db);
        std::vector<std::filesystem::path> const found = dvr::StoreCheck::findIndexes(folder.path());
        REQUIRE CHECK_EQUAL(1u, found.size());
        CHECK_EQUAL((folder.path() / "b" / "index.db").string(), found[0].string());
        // A database without the index tables.
        CHECK(dvr::StoreCheck(folder.path(), found[0]).run().summary().find("cannot read the rows") !=
              std::string::npos);
    }
}
