// Tests of index entries: their order, their read-back from Datum rows, the column query and the
// index updater thread.
#include "database/db_query.h"
#include "database/db_sql.h"
#include "database/db_transaction.h"
#include "database/record_search_query.h"
#include "store/column_query.h"
#include "store/data_index.h"
#include "store/index_updater.h"
#include "testing/case_check.h"
#include "testing/temp_folder.h"

#include <UnitTest++/UnitTest++.h>

#include <set>
#include <thread>

using dvr::UString;

namespace {

dvrDataIndex entryAt(std::int32_t secs, std::uint16_t ms, std::int32_t device, std::int32_t channel)
{
    dvrDataIndex entry(dvrTime(secs, ms));
    entry.device = device;
    entry.channel = channel;
    return entry;
}

// A database file in a temporary folder with the Datum columns the entries are read from.
// FIXME: the index schema's own creation replaces this table once the store creates its database.
struct DatumDatabase {
    DatumDatabase()
        : db(dvrDB_sql::doCreate(dvrDBPurpose::UserLog, dvr::US("sqlite3"),
                                 UString::fromUTF8(folder.file("index.db").string()), false, true))
    {
        dvrDBCustomQuery create(dvr::US("CREATE TABLE Datum (id INTEGER PRIMARY KEY, time_ms INTEGER, bytes INTEGER, "
                                        "flags INTEGER, conditions INTEGER, codec TEXT, camera INTEGER, "
                                        "phys_partition TEXT, phys_fn INTEGER, phys_offset INTEGER, "
                                        "motion_mask INTEGER)"));
        CHECK(db->executeQuery(create));
    }

    dvr::testing::TempFolder folder;
    dvrSharedObject<dvrDB_sql> db;
};

} // namespace

SUITE(DataIndex)
{
    TEST(EntriesOrderByTimeThenDeviceThenChannel)
    {
        struct Case {
            char const* name;
            dvrDataIndex earlier;
            dvrDataIndex later;
        } const cases[] = {
            {"milliseconds", entryAt(10, 10, 1, 1), entryAt(10, 11, 1, 1)},
            {"seconds before milliseconds", entryAt(1234567, 11, 1, 1), entryAt(2345678, 10, 1, 1)},
            {"device", entryAt(10, 10, 1, 9), entryAt(10, 10, 2, 10)},
            {"channel", entryAt(10, 10, 2, 3), entryAt(10, 10, 2, 4)},
            {"time-only key before device 0", dvrDataIndex(dvrTime(10, 10)), entryAt(10, 10, 0, 0)},
            {"time-only key after earlier frames", entryAt(10, 9, 1000, 1000), dvrDataIndex(dvrTime(10, 10))},
        };
        for (Case const& c : cases) {
            CHECK_CASE(c.name, c.earlier < c.later);
            CHECK_CASE(c.name, !(c.later < c.earlier));
        }
        // Equal keys are equivalent whatever the place.
        dvrDataIndex moved = entryAt(10, 10, 1, 1);
        moved.page = 7;
        CHECK(!(moved < entryAt(10, 10, 1, 1)) && !(entryAt(10, 10, 1, 1) < moved));
    }

    TEST(ATimeOnlyEntryHasNoCameraAndNoPlace)
    {
        dvrDataIndex const entry(dvrTime(5, 0));
        CHECK_EQUAL(-1, entry.device);
        CHECK_EQUAL(-1, entry.channel);
        CHECK_EQUAL(0, entry.mountpoint);
        CHECK_EQUAL(0, entry.page);
        CHECK_EQUAL(0u, entry.pointer);
        CHECK_EQUAL(0, entry.motionMask);
        CHECK(!entry.codec && !entry.durationMs);
        CHECK_EQUAL(0, entry.flags);
    }

    TEST(DatumRowsReadBackIntoEntriesInIndexOrder)
    {
        DatumDatabase database;
        dvrDBTransaction insert;
        // camera 12884916047 is device 3, channel 14159.
        insert.add(dvr::US("INSERT INTO Datum VALUES (1, 11223344000, 900, 3, 0, 'H264', 12884916047, 'b', 12, "
                           "533000000, -9223372036854775807)"));
        insert.add(dvr::US("INSERT INTO Datum VALUES (2, 1999, 10, 16384, 0, 'PCM6', 4294967296, 'a', 0, 252, 5)"));
        insert.add(dvr::US("INSERT INTO Datum VALUES (3, 1999, 10, 1, 0, 'MJPGXXXXX', -1, 'cd', 1, 0, 0)"));
        CHECK(database.db->executeTransaction(insert));

        dvrDBCustomQuery select(dvr::US("SELECT * FROM Datum"));
        CHECK(database.db->executeQuery(select));
        std::set<dvrDataIndex> entries;
        for (dvrDBRow const& row : select.getRows())
            entries.insert(dvrDataIndex::fromDatumRow(row));
        CHECK_EQUAL(3u, entries.size());

        auto it = entries.begin();
        // Camera -1 packs device 0, channel -1 (as the store packs ids): before device 1, channel 0.
        CHECK_EQUAL(0, it->device);
        CHECK_EQUAL(-1, it->channel);
        CHECK_EQUAL('c', it->mountpoint);
        CHECK(it->codec == dvrCodec::UNKNOWN_CODEC); // seven characters never name a codec
        ++it;
        CHECK_EQUAL(1, it->device);
        CHECK_EQUAL(0, it->channel);
        CHECK_EQUAL(1, it->t.secs());
        CHECK_EQUAL(999, it->t.ms_part());
        CHECK(it->codec && *it->codec == dvrCodec::UNKNOWN_CODEC); // unknown codecs are still set
        CHECK_EQUAL(dvrDataIndex::AUDIO_FRAME, it->flags);
        ++it;
        CHECK_EQUAL(3, it->device);
        CHECK_EQUAL(14159, it->channel);
        CHECK_EQUAL(11223344, it->t.secs());
        CHECK_EQUAL(0, it->t.ms_part());
        CHECK_EQUAL('b', it->mountpoint);
        CHECK_EQUAL(12, it->page);
        CHECK_EQUAL(533000000u, it->pointer);
        CHECK_EQUAL(-9223372036854775807LL, it->motionMask);
        CHECK(it->codec == dvrCodec::H264);
        CHECK(!it->durationMs);
        CHECK_EQUAL(3, it->flags);

        // The key of the first frame at or after a time.
        CHECK(entries.lower_bound(dvrDataIndex(dvrTime(2, 0)))->device == 3);

        // The record-search queries' Datum records give the same entries, field by field.
        dvrDBDatumQuery records(dvrRecordSearch(), FORWARD);
        records.m_allCameras = true;
        REQUIRE CHECK(database.db->executeQuery(records));
        REQUIRE CHECK_EQUAL(3u, records.m_data.size());
        for (dvrDatum const& record : records.m_data) {
            dvrDataIndex const entry(record);
            auto const same = entries.find(entry);
            REQUIRE CHECK(same != entries.end());
            CHECK(entry.device == same->device && entry.channel == same->channel && entry.t == same->t);
            CHECK(entry.mountpoint == same->mountpoint && entry.page == same->page && entry.pointer == same->pointer);
            CHECK(entry.motionMask == same->motionMask && entry.codec == same->codec && entry.flags == same->flags);
            CHECK(!entry.durationMs);
        }
    }

    TEST(ARowWithoutMotionMaskGivesAllZones)
    {
        DatumDatabase database;
        dvrDBCustomQuery select(dvr::US("SELECT 5000 AS time_ms, 'MPG4' AS codec"));
        CHECK(database.db->executeQuery(select));
        dvrDataIndex const entry = dvrDataIndex::fromDatumRow(select.getRows().at(0));
        CHECK_EQUAL(-1, entry.motionMask);
        CHECK(entry.codec == dvrCodec::MPEG4);
        CHECK_EQUAL(5, entry.t.secs());
    }

    TEST(ColumnQueryListsColumnsOfQuotedTableNames)
    {
        DatumDatabase database;
        CHECK_EQUAL("PRAGMA table_info ('Datum')", ColumnQuery(dvr::US("Datum")).getQueryText().getUTF8());
        CHECK_EQUAL("PRAGMA table_info ('a''b')", ColumnQuery(dvr::US("a'b")).getQueryText().getUTF8());

        dvrDBCustomQuery create(dvr::US("CREATE TABLE \"a'b\" (first INTEGER, second TEXT)"));
        CHECK(database.db->executeQuery(create));
        ColumnQuery quoted(dvr::US("a'b"));
        CHECK(database.db->executeQuery(quoted));
        CHECK(quoted.getColumns() == std::vector<UString>({dvr::US("first"), dvr::US("second")}));

        ColumnQuery datum(dvr::US("Datum"));
        CHECK(database.db->executeQuery(datum));
        CHECK_EQUAL(11u, datum.getColumns().size());
        CHECK_EQUAL("motion_mask", datum.getColumns().back().getUTF8());

        ColumnQuery missing(dvr::US("NoSuchTable"));
        CHECK(database.db->executeQuery(missing));
        CHECK(missing.getColumns().empty());
    }

    TEST(UpdaterRunsQueryThenTransactionOnItsThread)
    {
        DatumDatabase database;
        dvrDBTransaction fill;
        fill.add(dvr::US("INSERT INTO Datum (id, time_ms) VALUES (1, 1000)"));
        fill.add(dvr::US("INSERT INTO Datum (id, time_ms) VALUES (2, 2000)"));
        ColumnQuery columns(dvr::US("Datum"));
        {
            dvrIndexUpdater updater(*database.db, &columns, &fill);
            CHECK(!updater.isDone());
            CHECK(updater.start());
            while (!updater.isDone())
                std::this_thread::yield();
            CHECK(updater.queryResult());
            CHECK(updater.transactionResult());
        }
        CHECK_EQUAL(11u, columns.getColumns().size());
        dvrDBCustomQuery count(dvr::US("SELECT COUNT(*) AS n FROM Datum"));
        CHECK(database.db->executeQuery(count));
        CHECK_EQUAL("2", count.getRows().at(0).get(dvr::US("n")).getUTF8());
    }

    TEST(UpdaterReportsAFailedTransactionAndIsJoinedOnDestruction)
    {
        DatumDatabase database;
        dvrDBTransaction failing;
        failing.add(dvr::US("INSERT INTO Datum (id) VALUES (1)"));
        failing.add(dvr::US("INSERT INTO NoSuchTable VALUES (1)"));
        // A long query: destroying the updater right after the start waits for it.
        dvrDBCustomQuery slow(dvr::US("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
                                      "SELECT SUM(i) AS s FROM n"));
        {
            dvrIndexUpdater updater(*database.db, &slow, &failing);
            CHECK(updater.start());
            CHECK(!updater.start());
        }
        {
            dvrIndexUpdater again(*database.db, nullptr, &failing);
            CHECK(again.start());
            again.wait();
            CHECK(again.isDone());
            CHECK(!again.transactionResult());
        }
        CHECK_EQUAL("20000100000", slow.getRows().at(0).get(dvr::US("s")).getUTF8());
        dvrDBCustomQuery count(dvr::US("SELECT COUNT(*) AS n FROM Datum"));
        CHECK(database.db->executeQuery(count));
        CHECK_EQUAL("0", count.getRows().at(0).get(dvr::US("n")).getUTF8());
    }

    TEST(UpdaterWithoutOperationsIsDoneWithSuccess)
    {
        DatumDatabase database;
        dvrIndexUpdater updater(*database.db, nullptr, nullptr);
        CHECK(updater.start());
        updater.wait();
        CHECK(updater.isDone() && updater.queryResult() && updater.transactionResult());
    }
}
