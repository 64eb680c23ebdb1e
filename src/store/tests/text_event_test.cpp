// Tests of the events stored beside the recordings: plate readings and the vehicle stays they open
// and close, text events through the inserter, and their retention.
#include "store/database_condition.h"
#include "store/file_system.h"
#include "store/store_settings.h"
#include "store/tests/index_fixture.h"
#include "store/text_event_task.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTest++.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using store_fixture::IndexFolder;
using dvr::UString;

// Feeds plate readings, text events and hand-made rows to the store and reads the resulting tables
// back over SQL. Plate readings go straight through TextEventTask::store(), which writes a
// PlateEvent row and opens or closes Plate_AreaStay rows; retention and text events go through
// dvrFileSystem, where one flushDbQueue() call is one cycle. The plate tests share a process-wide
// memory of recent plates, so they call forgetRecentPlates() before the first reading, or a plate
// of another test could count as a repeat.
SUITE(TextEvents)
{
    TEST(PlateReadingsOpenAndCloseStaysAcrossReopen)
    {
        IndexFolder index;
        REQUIRE CHECK(checkDatabaseCondition(false));
        REQUIRE CHECK(index.run("INSERT INTO Plate_CameraRole (camera, role) VALUES ('In', 'in'), ('Out', 'out')"));
        TextEventTask::forgetRecentPlates();
        struct Reading {
            char const* plate;
            std::int64_t time;
            char const* camera;
        } const readings[] = {
            {"AB 12", 1000, "In"},  // opens stay 1
            {"ab 12", 1005, "In"},  // a repeat (the same plate after transliteration): nothing
            {"AB 12", 1014, "In"},  // at most 10 s after the last repeat: nothing
            {"AB 12", 1025, "In"},  // more than 10 s after it: opens stay 2
            {"AB 12", 1030, "Out"}, // closes the older stay
            {"AB 12", 1032, "Out"}, // repeats at a drive-out camera count: closes stay 2
            {"AB 12", 1033, "Out"}, // no open stay: a row of a leaving vehicle only
            {"ZZ 9", 1040, "Yard"}, // a camera of neither role: no stay, but the reading is kept
            {"ÖL 7", 1050, "In"},   // opens stay 4
            {"öl 7", 1052, "In"},   // a repeat: letters beyond ASCII fold too
        };
        {
            auto db = index.open();
            REQUIRE CHECK(bool(db));
            for (Reading const& reading : readings)
                TextEventTask::store(*db, dvrPlateReading{reading.time, store_fixture::U(reading.plate), store_fixture::U(reading.camera), {}});
        }
        std::vector<char const*> const columns{"id", "status", "plate", "entertime", "entercamera", "exittime",
                                               "exitcamera"};
        std::vector<std::string> const stays = index.lines("SELECT * FROM Plate_AreaStay ORDER BY id", columns);
        // Trace: the reading at 1030 closes stay 1 though stay 2 is open too, 1032 closes stay 2,
        // and 1033 finds none left, so row 3 has status 2 and empty entry columns. Stay 4 keeps
        // status 1, its exit columns empty.
        std::vector<std::string> const expected{"1|2|AB 12|1000|In|1030|Out", "2|2|AB 12|1025|In|1032|Out",
                                                "3|2|AB 12|||1033|Out", "4|1|ÖL 7|1050|In||"};
        CHECK(stays == expected);
        // All ten readings are stored, also the repeats that leave the stays alone.
        CHECK_EQUAL(10u, index.rows("SELECT * FROM PlateEvent").size());
        CHECK(index.lines("SELECT time, plate, camera FROM PlateEvent WHERE camera = 'Yard'", {"time", "plate", "camera"}) ==
              std::vector<std::string>{"1040|ZZ 9|Yard"});
    }

    TEST(ReadingWithoutEventTablesRollsBack)
    {
        IndexFolder index;
        TextEventTask::forgetRecentPlates();
        auto db = index.open();
        REQUIRE CHECK(bool(db));
        // Nothing here ran checkDatabaseCondition(), which the other plate tests call before they
        // use the event tables, so this reading has nowhere to go and must be given up as a whole.
        TextEventTask::store(*db, dvrPlateReading{1000, store_fixture::U("AB"), store_fixture::U("In"), {}});
        // The connection is usable afterwards: no transaction was left open.
        CHECK(index.run("CREATE TABLE main.Probe (x INTEGER)"));
        // Runs on the connection that took the failed reading; the CREATE TABLE before it went
        // through the fixture.
        dvrDBCustomQuery probe{store_fixture::U("INSERT INTO main.Probe VALUES (1)")};
        CHECK(db->executeQuery(probe));
    }

    TEST(PlateEventsAndStaysAgeByTheSettingsDaysReadAtEveryCycle)
    {
        IndexFolder index;
        REQUIRE CHECK(checkDatabaseCondition(false));
        struct Settings : dvr::StoreSettings {
            // Changed while the store is alive; atomic so that a read from another thread stays
            // well defined.
            std::atomic<int> days = 0;
            bool gopIndex() override { return false; }
            int maxRecordDays() override { return 0; }
            int maxPlateDays() override { return days.load(); }
        };
        dvr::Installed<dvr::StoreSettings, Settings> settings;
        // Three days and one day old: the limit of 2 days set later falls between them with a day
        // to spare on each side, so the run time of the test does not matter.
        std::string const old = std::to_string(dvrTime::now().secs() - 3 * 86400);
        std::string const recent = std::to_string(dvrTime::now().secs() - 86400);
        REQUIRE CHECK(index.run("INSERT INTO PlateEvent (time, plate, camera) VALUES (" + old + ", 'OLD', 'In'), (" +
                                recent + ", 'NEW', 'In')"));
        // Both stays are still open (status 1) and have no exit time, so they must age by
        // entertime.
        REQUIRE CHECK(index.run("INSERT INTO Plate_AreaStay (status, plate, entertime) VALUES (1, 'OLD', " + old +
                                "), (1, 'NEW', " + recent + ")"));
        dvrFileSystemPointer pointer;
        pointer.partitions[0] = {'a', 2};
        pointer.count = 1;
        // The main store (no folder of its own), its plate days left to the settings.
        dvrStoreOptions options{64, 533725184, 1, 0, false, {}};
        // A constant 2^50 bytes free, so that the space on the test machine's disk has no say in
        // what the cycle removes.
        options.freeDiskSpace = [](UString const&) { return std::optional<std::int64_t>(std::int64_t{1} << 50); };
        auto store = std::make_unique<dvrFileSystem>(pointer, UString(), options);
        // With 0 days nothing ages: both rows outlive the first cycle.
        CHECK(store->flushDbQueue());
        CHECK_EQUAL(2u, index.rows("SELECT * FROM PlateEvent").size());
        // The same store must pick this up at its next cycle, without being made anew.
        settings.days = 2;
        CHECK(store->flushDbQueue());
        store.reset();
        CHECK(index.lines("SELECT plate FROM PlateEvent", {"plate"}) == std::vector<std::string>{"NEW"});
        CHECK(index.lines("SELECT plate FROM Plate_AreaStay", {"plate"}) == std::vector<std::string>{"NEW"});
    }

    TEST(TextEventsAreStoredAndAgeWithTheRecordings)
    {
        dvr::testing::TempFolder folder;
        UString const root = store_fixture::U(folder.path().string());
        UString const path = store_fixture::U(folder.file("index.db").string());
        {
            auto db = dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::BackupIndex, UString(SQLITE3_DATABASE_TYPE), path);
            REQUIRE CHECK(db && dvrIndexSchema::createTables(*db));
            dvrIndexSchema::updateIndexDatabase(*db);
        }
        dvrFileSystemPointer pointer;
        pointer.partitions[0] = {'a', 2};
        pointer.count = 1;
        dvrStoreOptions const options{64, 533725184, 1, 0, false, {}, 0};
        // In seconds. A week is 604800 s, so the limit is 1395200: the event at 1395199 goes and
        // the one exactly at the limit stays.
        std::int64_t const oldest = 2000000;
        {
            auto store = std::make_unique<dvrFileSystem>(pointer, root, options);
            store->pushTextEvent(oldest - 604801, store_fixture::U("too old"), UString(), UString());
            // The apostrophe would end an SQL literal early if the text went into a statement
            // unescaped.
            store->pushTextEvent(oldest - 604800, store_fixture::U("kept"), store_fixture::U("extra"), store_fixture::U("cam'1"));
            // The row lies 5 ms after the second 2000000. The limit has to be taken from the whole
            // second; a week before 2000000.005 would already be later than the event to be kept.
            store->enqueueSQL(store_fixture::U("INSERT INTO Datum (time_ms, bytes, flags, conditions, codec, camera, phys_partition, "
                                "phys_fn, phys_offset) VALUES (" + std::to_string(oldest * 1000 + 5) +
                                ", 10, 1, 0, 'H264', 1, 'a', 0, 0)"));
            CHECK(store->flushDbQueue());
        }
        // After a restart: the next cycle removes the event older than a week before the oldest row.
        auto store = std::make_unique<dvrFileSystem>(pointer, root, options);
        CHECK(store->flushDbQueue());
        store.reset();
        auto db = dvrDB_sql::doCreate(dvrDBPurpose::BackupIndex, UString(SQLITE3_DATABASE_TYPE), path, false, false);
        dvrDBCustomQuery events{store_fixture::U("SELECT time, type, data, extradata FROM TextEvent")};
        REQUIRE CHECK(db && db->executeQuery(events));
        REQUIRE CHECK_EQUAL(1u, events.getRows().size());
        dvrDBRow const& row = events.getRows()[0];
        CHECK_EQUAL(std::to_string(oldest - 604800), row.get(store_fixture::U("time")).getUTF8());
        CHECK_EQUAL("0", row.get(store_fixture::U("type")).getUTF8());
        CHECK_EQUAL("kept", row.get(store_fixture::U("data")).getUTF8());
        // The third argument of pushTextEvent() comes back in extradata.
        CHECK_EQUAL("cam'1", row.get(store_fixture::U("extradata")).getUTF8());
    }
}
