// Tests of the time-lookup rows in both layouts: the buckets the indexer and the filler write, the
// filler's batches backwards from the earliest indexed second, the switch between the layouts, aborts
// and one filler at a time, and the tables as an outside SQLite reader sees them.
#include "database/db_query.h"
#include "database/db_sql.h"
#include "database/db_transaction.h"
#include "database/time_lookup_layout.h"
#include "image/image.h"
#include "objects/tests/core_services_fake.h"
#include "records/frame_link.h"
#include "runtime/mutex.h"
#include "runtime/service.h"
#include "store/database_condition.h"
#include "store/file_calls.h"
#include "store/file_system.h"
#include "store/file_system_pointer.h"
#include "store/index_schema.h"
#include "store/inserter_thread.h"
#include "store/running_store.h"
#include "store/store_settings.h"
#include "store/tests/index_fixture.h"
#include "store/tests/queued_frame.h"
#include "store/time_lookup_filler_task.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/locale.h"
#include "testing/log_capture.h"
#include "testing/temp_folder.h"
#include "testing/time_zone.h"
#include "tools/camera_id.h"
#include "tools/image_headers.h"
#include "tools/installation_layout.h"
#include "tools/path.h"

#include <UnitTest++/UnitTest++.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using store_fixture::IndexFolder;

namespace {

// Restores the process-wide layout flag a test changes.
struct FillerLayoutFlag {
    // Read when the object is made, so it has to be declared before anything that changes the
    // layout.
    bool const saved = dvrTimeLookupLayout::s_separateTimeLookupTables.load();
    ~FillerLayoutFlag() { set(saved); }
    // Static, so that a test can also set the flag by hand, as the start check's test does to make
    // it disagree with the files.
    static void set(bool separate)
    {
        // The flag changes only under its mutex, so that code which holds the mutex while it uses
        // the layout does not see it switch halfway.
        dvrMutexLocker const layout(dvrTimeLookupLayout::s_separateTimeLookupTablesMutex, nullptr, false);
        dvrTimeLookupLayout::s_separateTimeLookupTables = separate;
    }
};

// Records what a filler reports through the global settings.
class ProgressSettings final : public dvr::StoreSettings {
public:
    bool gopIndex() override { return false; }
    int maxRecordDays() override { return 0; }
    int maxPlateDays() override { return 0; }
    // One digit per call makes the order of runs readable: "10" is one finished run, "1010" two
    // runs one after the other, and two overlapping runs would give "1100". The lock is needed
    // because some tests run fillers on threads of their own.
    void setTimeLookupFillerExecuting(bool executing) override
    {
        std::lock_guard const lock(m_lock);
        m_executing += executing ? "1" : "0";
    }
    void setTimeLookupRebuildState(dvr::UString const& text) override
    {
        std::lock_guard const lock(m_lock);
        m_states.push_back(text.getUTF8());
    }
    std::string executing()
    {
        std::lock_guard const lock(m_lock);
        return m_executing;
    }
    // Returns a copy taken under the lock, so a test can poll it while a filler is still
    // reporting.
    std::vector<std::string> states()
    {
        std::lock_guard const lock(m_lock);
        return m_states;
    }

private:
    std::mutex m_lock;
    std::string m_executing;
    std::vector<std::string> m_states;
};

std::int64_t const videoStream = dvrCameraID(3, 1).toInt64();
// The audio track of the same channel has an id of its own, so its rows must not mix with those of
// the video stream.
std::int64_t const audioStream = dvrCameraID(3, 1).createIdOfType(dvr::AUDIO).toInt64();

// An index with its Datum rows added by SQL, its time-lookup rows read back in one form for both
// layouts, and fillers run on the test's thread.
struct FillerFixture {
    // Only appends a statement; nothing reaches the index before commitDatum(). The rows all name
    // the same place in the page files, since these tests care for time, stream and mask alone.
    void addDatum(std::int64_t camera, std::int64_t timeMs, std::int64_t mask, std::uint32_t flags = 1)
    {
        datum += "INSERT INTO Datum (time_ms, bytes, flags, conditions, codec, camera, phys_partition, phys_fn, "
                 "phys_offset, motion_mask) VALUES (" +
                 std::to_string(timeMs) + ", 1, " + std::to_string(flags) + ", 0, 'H264', " + std::to_string(camera) +
                 ", 'a', 0, 0, " + std::to_string(mask) + ");";
    }
    bool commitDatum()
    {
        // One transaction for all rows spares a commit per row, which counts with 2500 of them.
        // The text is cleared even on failure, so that the next call adds just the rows appended
        // since.
        bool const ok = index.run("BEGIN;" + datum + "COMMIT;");
        datum.clear();
        return ok;
    }
    // Opens a connection for this run and works on the calling thread, so the rows and progress
    // texts are complete on return. If the index has the other layout, the run also switches it.
    void fill(bool separate)
    {
        dvr::TimeLookupFillerTask task(index.open(), separate);
        task.execute();
    }
    // "level|camera|time_s|motion_mask" per row, ordered by level, camera and time.
    std::vector<std::string> rows(bool separate) const
    {
        std::vector<char const*> const columns{"level", "camera", "time_s", "motion_mask"};
        if (!separate)
            return index.lines("SELECT level, camera, time_s, motion_mask FROM main.TimeLookup ORDER BY level, camera, "
                               "time_s",
                               columns);
        std::vector<std::string> out;
        // A level's table has no level column and lies in a schema of its own, so the level is
        // selected as a constant. Appending the levels in ascending order gives the same order as
        // the single table's ORDER BY, and both can be compared with expectedRows().
        for (std::int32_t const level : dvrTimeLookupLayout::s_defaultLevels)
            for (std::string const& line :
                 index.lines("SELECT " + std::to_string(level) + " AS level, camera, time_s, motion_mask FROM " +
                                 dvrTimeLookupLayout::levelSchema(level) + "." +
                                 dvrTimeLookupLayout::levelTable(level) + " ORDER BY camera, time_s",
                             columns))
                out.push_back(line);
        return out;
    }
    std::size_t count(std::string const& sql) const { return index.rows(sql).size(); }

    // Declared first and so destroyed last: the layout flag is put back after the index and the
    // settings are gone.
    FillerLayoutFlag flag;
    IndexFolder index;
    ProgressSettings progress;
    // Has to follow progress, which it points to; it is then uninstalled before progress is
    // destroyed.
    dvr::ScopedService<dvr::StoreSettings> const installed{&progress};
    std::string datum;
};

// The rows the filler or the indexer should write for frames (stream, ms, mask): per level the OR of
// the masks of each bucket.
std::vector<std::string> expectedRows(std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> const& frames)
{
    // The key order (level, stream, bucket start) is numeric and matches the order of
    // FillerFixture::rows(), so the two lists can be compared element by element.
    std::map<std::tuple<long, std::int64_t, std::int64_t>, std::int64_t> buckets;
    // The divisions cut to whole seconds and then to the bucket start: 7199900 ms at level 15
    // gives 7199, then 7199 / 15 = 479, and 479 * 15 = 7185. A mask of 0 still creates its entry,
    // so a frame without motion has rows.
    for (auto const& [camera, ms, mask] : frames)
        for (std::int32_t const level : dvrTimeLookupLayout::s_defaultLevels)
            buckets[{level, camera, ms / 1000 / level * level}] |= mask;
    std::vector<std::string> out;
    for (auto const& [key, mask] : buckets)
        out.push_back(std::to_string(std::get<0>(key)) + "|" + std::to_string(std::get<1>(key)) + "|" +
                      std::to_string(std::get<2>(key)) + "|" + std::to_string(mask));
    return out;
}

// A connection that runs a hook before the filler's Datum query and at each of its rows.
class HookedConnection final : public dvrDB_sql {
public:
    explicit HookedConnection(dvrSharedObject<dvrDB_sql> inner) : m_inner(std::move(inner)) {}

    // Both hooks run on the thread that executes the query, and an empty one is skipped. They have
    // to be set before the filler starts.
    std::function<void()> beforeDatum;
    std::function<void()> atDatumRow;

    dvrDBPurpose getPurpose() const override { return m_inner->getPurpose(); }
    // Transactions bypass the hooks and go to the inner connection as they are.
    bool executeTransaction(dvrDBTransaction& transaction) override { return m_inner->executeTransaction(transaction); }
    // The inner connection is the one that really runs the query, so an interrupt has to reach it
    // to have an effect.
    void interrupt() override { m_inner->interrupt(); }
    std::int64_t lastInsertId() const override { return m_inner->lastInsertId(); }
    int changes() const override { return m_inner->changes(); }

protected:
    // Nothing to open: the inner connection was handed over ready for use.
    bool init(bool, dvrAbortChecker*) override { return true; }
    bool doExecuteQuery(dvrDBQuery* query) override
    {
        // The filler's query is known by the beginning of its text alone. If that text changes,
        // the hooks no longer run, and the tests that abort or hold a filler inside its query lose
        // their grip on it; keep the two in step.
        if (query->getQueryText().getUTF8().rfind("SELECT * FROM Datum", 0) != 0)
            return m_inner->executeQuery(*query);
        if (beforeDatum)
            beforeDatum();
        Proxy proxy(*query, atDatumRow);
        bool const ok = m_inner->executeQuery(proxy);
        // The inner connection was given the proxy and knows nothing of the caller's query, so an
        // error set on the proxy has to be copied over for the filler to find it.
        query->setError(proxy.getErrorCode(), proxy.getErrorText());
        return ok;
    }

private:
    class Proxy final : public dvrDBQuery {
    public:
        // Holds references only; the proxy lives for the one executeQuery() call that uses it.
        Proxy(dvrDBQuery& target, std::function<void()> const& hook) : m_target(target), m_hook(hook) {}
        dvr::UString getQueryText() const override { return m_target.getQueryText(); }
        int rowCallback(unsigned count, char const* const* names, char const* const* values) override
        {
            // The hook comes before the row is passed on, so an abort at the first row happens
            // before the filler has received any.
            if (m_hook)
                m_hook();
            return m_target.rowCallback(count, names, values);
        }
        void clearRows() override { m_target.clearRows(); }

    private:
        dvrDBQuery& m_target;
        std::function<void()> const& m_hook;
    };

    dvrSharedObject<dvrDB_sql> m_inner;
};

// Sets the process locale for a scope and puts the former one back.
class LocaleScope {
public:
    // setlocale() returns a pointer into storage that a later call may overwrite, so the name is
    // copied into a string before the locale is changed.
    explicit LocaleScope(bool utf8) : m_saved(std::setlocale(LC_ALL, nullptr))
    {
        if (utf8)
            dvr::testing::useUtf8Locale();
        else
            std::setlocale(LC_ALL, "C");
    }
    ~LocaleScope() { std::setlocale(LC_ALL, m_saved.c_str()); }

private:
    std::string const m_saved;
};

// The main store's world in a folder: its capture folders under it and the index in the folder of
// partition "a", beside the attached time-lookup files.
struct MainStoreWorld {
    // The members below are initialised before this body runs, so previousLayout and previousIndex
    // already hold the former state when it is replaced here.
    MainStoreWorld()
    {
        dvr::InstallationLayout layout = previousLayout;
        layout.stateRoot = store_fixture::U(folder.path().string());
        dvr::setInstallationLayout(layout);
        // The path is derived from the layout just installed; asked for earlier, it would lie in
        // the former state folder instead of the temporary one.
        capture = getPathWithParams(dvrPathWithParams::DefaultCaptureFolder, 1, store_fixture::U("a"), {}, {}).getUTF8();
        std::filesystem::create_directories(capture);
        index = store_fixture::U(capture + "/index.db");
        auto const db = dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::BackupIndex, store_fixture::U(SQLITE3_DATABASE_TYPE), index);
        if (db && dvrIndexSchema::createTables(*db))
            dvrIndexSchema::updateIndexDatabase(*db);
        // A store made with an empty folder name gets no path of its own, so the index is
        // announced through this process-wide setting.
        dvr::RecordingIndexPath::instance().set(index);
    }
    ~MainStoreWorld()
    {
        dvr::RecordingIndexPath::instance().set(previousIndex);
        dvr::setInstallationLayout(previousLayout);
    }
    // Each call makes a further connection, so a filler and the test that watches it do not share
    // one.
    dvrSharedObject<dvrDB_sql> open() const
    {
        return dvrDB_sql::doCreate(dvrDBPurpose::Index, store_fixture::U(SQLITE3_DATABASE_TYPE), index, false, false);
    }
    // The single table's rows of stream 5.
    std::size_t rowsOfTimeLookup() const
    {
        // The result is also 0 when the index cannot be opened or read. A check for 0 therefore
        // means little alone; the gate test ends with a count of 7 that shows the query does work.
        auto const db = open();
        dvrDBCustomQuery query{store_fixture::U("SELECT * FROM main.TimeLookup WHERE camera=5")};
        return db && db->executeQuery(query) ? query.getRows().size() : 0;
    }
    // The time-lookup rows as Debian's own Python reads them from the files ("level|camera|time_s|
    // motion_mask", sorted), then the column names of a level table; empty when it could not run.
    std::string readFromOutside(bool separate) const
    {
        // The script opens each file by itself, without attached schemas, and so proves what is
        // really on disk. Its level list is written out and has to follow s_defaultLevels. It
        // sorts the rows as number tuples, which gives the order of expectedRows().
        std::filesystem::path const script = folder.write("read.py", R"py(import sqlite3, sys
folder, separate = sys.argv[1], sys.argv[2] == "1"
rows = []
if separate:
    for level in (1, 5, 15, 60, 300, 900, 3600):
        db = sqlite3.connect("%s/timelookup%d.db" % (folder, level))
        rows += [(level,) + row for row in db.execute("SELECT camera, time_s, motion_mask FROM TimeLookup%d" % level)]
        columns = [c[1] for c in db.execute("PRAGMA table_info(TimeLookup%d)" % level)]
else:
    db = sqlite3.connect(folder + "/index.db")
    rows = db.execute("SELECT level, camera, time_s, motion_mask FROM TimeLookup").fetchall()
    columns = [c[1] for c in db.execute("PRAGMA table_info(TimeLookup)")]
for row in sorted(rows):
    print("|".join(str(value) for value in row))
print(",".join(columns))
)py");
        // The time limit keeps a blocked read from hanging the test run, and error output is
        // joined to the rows so that a failed comparison shows the reason.
        std::string const command =
            "timeout 60 /usr/bin/python3 " + script.string() + " '" + capture + "' " + (separate ? "1" : "0") + " 2>&1";
        std::string out;
        if (FILE* const pipe = ::popen(command.c_str(), "r")) {
            char buffer[4096];
            while (std::size_t const n = std::fread(buffer, 1, sizeof buffer, pipe))
                out.append(buffer, n);
            // Marks the text when the script ended with an error, so that rows printed before the
            // error cannot pass for a full result.
            if (::pclose(pipe) != 0)
                out = "failed: " + out;
        }
        return out;
    }

    dvr::testing::TempFolder folder;
    dvr::InstallationLayout const previousLayout = dvr::installationLayout();
    dvr::UString const previousIndex = dvr::RecordingIndexPath::instance().get();
    std::string capture;
    dvr::UString index;
    objects_fixture::WithoutCore core;
    dvr::ScopedService<dvr::FrameReadingServices> const frames{&dvr::FrameReadingServices::standIn()};
};

// Page-file writes that wait at a gate until it opens.
class GatedWrites final : public dvr::StoreFileCalls {
public:
    // Waits before the write, so nothing reaches the page file while the gate is closed. Both ways
    // of writing are overridden, because one left out would slip past the gate.
    ssize_t pwrite(int descriptor, void const* data, size_t size, off_t offset) override
    {
        pass();
        return StoreFileCalls::pwrite(descriptor, data, size, offset);
    }
    ssize_t pwritev(int descriptor, iovec const* vectors, int count, off_t offset) override
    {
        pass();
        return StoreFileCalls::pwritev(descriptor, vectors, count, offset);
    }
    bool waiting()
    {
        std::lock_guard const lock(m_lock);
        return m_waiting;
    }
    // The gate stays open for good: the waiting write goes on and later ones pass without a stop.
    void open()
    {
        std::lock_guard const lock(m_lock);
        m_open = true;
        m_opened.notify_all();
    }

private:
    void pass()
    {
        std::unique_lock lock(m_lock);
        // Set under the lock before the wait gives it up, so once waiting() answers true the
        // writer has arrived at the gate. With the gate open it stays false.
        m_waiting = !m_open;
        // The condition is checked before sleeping and after each wake-up, so a gate opened
        // earlier or a spurious wake-up does no harm.
        m_opened.wait(lock, [&] { return m_open; });
        m_waiting = false;
    }

    std::mutex m_lock;
    std::condition_variable m_opened;
    bool m_open = false;
    bool m_waiting = false;
};

} // namespace

SUITE(TimeLookupRows)
{
    // Runs the same three frames through both writers in both layouts; the four results have to be
    // identical, since the indexer and the filler add to the same tables.
    TEST(EveryWriterEntersAFrameIntoOneBucketPerLevel)
    {
        // Two frames of one second OR their masks; a frame without motion still has its rows, and the
        // audioStream track of the same channel has rows of its own.
        std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> const frames{
            {videoStream, 7199250, 5}, {videoStream, 7199900, 8}, {audioStream, 7199000, 0}};
        std::vector<std::string> const expected = expectedRows(frames);
        // Seven levels for each of two streams. The two video frames share all their buckets, as
        // both lie in second 7199.
        REQUIRE CHECK_EQUAL(14u, expected.size());
        // Second 7199 lies in the buckets 7199, 7195, 7185, 7140, 6900, 6300 and 3600 of the levels.
        std::int64_t const starts[] = {7199, 7195, 7185, 7140, 6900, 6300, 3600};
        for (std::size_t i = 0; i < std::size(starts); ++i) {
            // The mask is 5 | 8 = 13 at every level, because no bucket of the video stream holds
            // just one of its two frames.
            std::string const row = std::to_string(dvrTimeLookupLayout::s_defaultLevels[i]) + "|" +
                                    std::to_string(videoStream) + "|" + std::to_string(starts[i]) + "|13";
            CHECK_CASE(row, std::find(expected.begin(), expected.end(), row) != expected.end());
        }

        for (bool const separate : {false, true})
            for (bool const byFiller : {false, true}) {
                std::string const name =
                    std::string(separate ? "per level, " : "single table, ") + (byFiller ? "filler" : "indexer");
                FillerFixture fixture;
                fixture.fill(separate); // sets up the layout over an empty index
                CHECK_CASE_EQUAL(name, separate, dvrTimeLookupLayout::s_separateTimeLookupTables.load());
                if (byFiller) {
                    for (auto const& [camera, ms, mask] : frames)
                        fixture.addDatum(camera, ms, mask);
                    REQUIRE CHECK(fixture.commitDatum());
                    fixture.fill(separate);
                } else {
                    // The indexer's statements are built directly, without a running inserter
                    // thread. The layout passed in has to be the one fill() set up, or they would
                    // name tables that do not exist.
                    std::vector<dvrWrittenFrame> written;
                    for (auto const& [camera, ms, mask] : frames) {
                        dvrWrittenFrame frame;
                        frame.t = dvrTime::convertMillis(ms);
                        frame.camera = dvrCameraID::fromInt64(camera);
                        frame.motionMask = mask;
                        written.push_back(frame);
                    }
                    dvrDBTransaction transaction;
                    // A fresh object, so nothing remembered from earlier frames plays into these
                    // statements.
                    dvrInserterThread::LastSlots slots;
                    dvrInserterThread::createFrameQueries(written, transaction, separate, slots);
                    auto const db = fixture.index.open();
                    REQUIRE CHECK(db && db->executeTransaction(transaction));
                }
                CHECK_CASE(name, fixture.rows(separate) == expected);
            }
    }

    TEST(BucketsAndProgressTextsUnderZonesAndLocales)
    {
        // The buckets count UTC seconds whatever the zone and locale; only the progress text shows
        // local time.
        struct Case {
            // In this POSIX form the sign is the reverse of the usual one: "XST-5:30" is five and
            // a half hours ahead of UTC, so 7200 s is shown as 07:30:00.
            char const* zone;
            bool utf8;
            char const* clock; // 7200 s in the zone
        } const cases[] = {
            {"UTC0", false, "02:00:00"},
            {"XST-5:30", false, "07:30:00"},
            {"UTC0", true, "02:00:00"},
            {"XST-5:30", true, "07:30:00"},
        };
        for (Case const& c : cases) {
            std::string const name = std::string(c.zone) + (c.utf8 ? " UTF-8" : " C");
            // Zone and locale are declared before the fixture and so hold until it is destroyed.
            dvr::testing::TimeZoneScope const zone(c.zone);
            LocaleScope const locale(c.utf8);
            FillerFixture fixture;
            // The last millisecond of second 7199: rounding instead of cutting off would put the
            // frame into the bucket of 7200.
            fixture.addDatum(videoStream, 7199999, 2);
            REQUIRE CHECK(fixture.commitDatum());
            fixture.fill(true);
            CHECK_CASE(name, fixture.rows(true) == expectedRows({{videoStream, 7199999, 2}}));
            // The run starts above the newest second, 7199 + 1, and tells it in local time.
            std::vector<std::string> const states = fixture.progress.states();
            REQUIRE CHECK_CASE(name, !states.empty());
            // Built by the filler's own function under the same zone and locale, so equality alone
            // would not notice a wrong clock; the comparison with the written-out time below does.
            std::string const shown = dvr::TimeLookupFillerTask::progressText("Writing %s...", 7200).getUTF8();
            CHECK_CASE_EQUAL(name, shown, states.front());
            // The UTF-8 locale's date form depends on the locale the system has; the C one's is fixed.
            if (c.utf8)
                CHECK_CASE(name, shown.find(c.clock) != std::string::npos);
            else
                CHECK_CASE_EQUAL(name, std::string("Writing 01/01/70 ") + c.clock + "...", shown);
        }
    }

    TEST(FillerWalksBackFromTheEarliestIndexedSecondInBatches)
    {
        for (bool const separate : {false, true}) {
            char const* const layout = separate ? "per level" : "single table";
            // 2500 seconds of one frame each: three batches of 1000 rows, each reading the oldest second
            // of the one before again; buckets across the batch edges keep every frame's bits.
            FillerFixture fixture;
            std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> frames;
            // The frames alternate between the streams, and each sets one bit by its number modulo
            // 64. A frame lost at a batch edge would at least be missing at level 1, where it has
            // a bucket to itself.
            for (std::int64_t i = 0; i < 2500; ++i)
                frames.emplace_back(i % 2 == 0 ? videoStream : audioStream, (10000 + i) * 1000 + 500,
                                    std::int64_t{1} << (i % 64));
            for (auto const& [camera, ms, mask] : frames)
                fixture.addDatum(camera, ms, mask);
            REQUIRE CHECK(fixture.commitDatum());
            fixture.fill(separate);
            CHECK_CASE(layout, fixture.rows(separate) == expectedRows(frames));
            std::vector<std::string> const states = fixture.progress.states();
            // One text per batch: the first covers seconds 12499 to 11500, the second 11500 to
            // 10501, and the third the remaining 10501 to 10000.
            CHECK_CASE_EQUAL(layout, 3u, states.size());
            CHECK_CASE_EQUAL(layout, "10", fixture.progress.executing());

            // Older recordings the index lacks are added, merged into the buckets stored at the edge;
            // the newer rows stay as they were.
            std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> older{{videoStream, 9999000, -1},
                                                                                    {videoStream, 7300000, 4}};
            for (auto const& [camera, ms, mask] : older)
                fixture.addDatum(camera, ms, mask);
            REQUIRE CHECK(fixture.commitDatum());
            fixture.fill(separate);
            // The expectation now covers both lots, so newer rows damaged by the second run would
            // show as well.
            frames.insert(frames.end(), older.begin(), older.end());
            CHECK_CASE(layout, fixture.rows(separate) == expectedRows(frames));

            // Over a complete index a run reads its earliest second again and writes nothing.
            std::string const table = separate ? "timelookup1.TimeLookup1" : "main.TimeLookup";
            // An ordinary table, so that the fixture can count its rows over another connection.
            REQUIRE CHECK(fixture.index.run("CREATE TABLE main.Writes (n INTEGER)"));
            auto const db = fixture.index.open();
            // A temporary trigger may write to another schema than its table's, which is needed
            // where TimeLookup1 lies in an attached file. It exists only on the connection that
            // made it, so the filler below has to use this very one. In the per-level layout it
            // watches level 1 alone.
            dvrDBCustomQuery trigger{store_fixture::U("CREATE TEMP TRIGGER counted AFTER INSERT ON " + table +
                                       " BEGIN INSERT INTO Writes VALUES (1); END")};
            REQUIRE CHECK(db->executeQuery(trigger));
            dvr::TimeLookupFillerTask again(db, separate);
            again.execute();
            CHECK_CASE_EQUAL(layout, 0u, fixture.count("SELECT n FROM main.Writes"));
            CHECK_CASE(layout, fixture.rows(separate) == expectedRows(frames));
        }
    }

    TEST(FillerDoublesItsBatchWhileOneSecondFillsIt)
    {
        FillerFixture fixture;
        std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> frames;
        // All 2500 frames lie within second 5000, from 5000000 to 5000999 ms, so a batch of 1000
        // rows ends in the second it began in and could not move back. Their masks give 1 | 2 | 4
        // = 7; at level 3600 the frame of second 4000 joins them in bucket 3600, which makes 15.
        for (std::int64_t i = 0; i < 2500; ++i)
            frames.emplace_back(videoStream, 5000000 + i % 1000, std::int64_t{1} << (i % 3));
        frames.emplace_back(videoStream, 4000000, 8);
        for (auto const& [camera, ms, mask] : frames)
            fixture.addDatum(camera, ms, mask);
        REQUIRE CHECK(fixture.commitDatum());
        fixture.fill(false);
        CHECK(fixture.rows(false) == expectedRows(frames));
        // 1000 and 2000 rows lie in second 5000; 4000 reach 4000: one batch wrote everything.
        CHECK_EQUAL(1u, fixture.progress.states().size());
    }

    // Goes from the single table to the per-level tables and back. After each step the rows must
    // be the same and nothing of the layout left behind may remain.
    TEST(FillerMovesTheIndexBetweenLayouts)
    {
        FillerFixture fixture;
        std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> const frames{
            {videoStream, 100000, 1}, {videoStream, 2000000, 2}, {audioStream, 2500000, 0}};
        for (auto const& [camera, ms, mask] : frames)
            fixture.addDatum(camera, ms, mask);
        REQUIRE CHECK(fixture.commitDatum());
        fixture.fill(false);
        REQUIRE CHECK(fixture.rows(false) == expectedRows(frames));
        CHECK_EQUAL(1u, fixture.count("SELECT name FROM main.sqlite_master WHERE name='idx_timelookup_seeknext'"));

        fixture.fill(true);
        CHECK(dvrTimeLookupLayout::s_separateTimeLookupTables.load());
        CHECK(fixture.rows(true) == expectedRows(frames));
        CHECK_EQUAL(0u, fixture.count("SELECT name FROM main.sqlite_master WHERE name IN ('TimeLookup', "
                                      "'idx_timelookup_seeknext', 'TimeLookupLevel')"));
        std::vector<std::string> const states = fixture.progress.states();
        REQUIRE CHECK(states.size() >= 2u);
        // The list goes on over both runs: entry 0 is the single batch of the first fill, entry 1
        // the first text of the switching run. It names second 100, that of the earliest frame.
        CHECK_EQUAL(dvr::TimeLookupFillerTask::progressText("Erasing %s...", 100).getUTF8(), states[1]);

        fixture.fill(false);
        CHECK(!dvrTimeLookupLayout::s_separateTimeLookupTables.load());
        CHECK(fixture.rows(false) == expectedRows(frames));
        CHECK_EQUAL(0u, fixture.count("SELECT name FROM timelookup1.sqlite_master WHERE name='TimeLookup1'"));
        // Three runs, each ended before the next began.
        CHECK_EQUAL("101010", fixture.progress.executing());
    }

    TEST(LayoutFlagChangesOnlyOnceTheSchemaIsCommitted)
    {
        // An index named like the level's table makes the creation of that table fail.
        FillerFixture fixture;
        fixture.addDatum(videoStream, 100000, 1);
        REQUIRE CHECK(fixture.commitDatum());
        fixture.fill(false);
        // Tables and indexes of one SQLite schema share their names, so CREATE TABLE
        // TimeLookup3600 fails here.
        REQUIRE CHECK(fixture.index.run("CREATE TABLE timelookup3600.Other (x INTEGER);"
                                        "CREATE INDEX timelookup3600.TimeLookup3600 ON Other(x)"));
        fixture.fill(true);
        CHECK(!dvrTimeLookupLayout::s_separateTimeLookupTables.load());
        // The failed switch must leave the former layout whole: the single table is still there,
        // and no table of a lower level stays behind in its file.
        CHECK_EQUAL(1u, fixture.count("SELECT name FROM main.sqlite_master WHERE name='TimeLookup'"));
        CHECK_EQUAL(0u, fixture.count("SELECT name FROM timelookup1.sqlite_master WHERE name='TimeLookup1'"));
        // The run that failed still reports its end.
        CHECK_EQUAL("1010", fixture.progress.executing());
    }

    TEST(AbortDuringTheDatumQueryWritesNothingOfTheBatch)
    {
        struct Case {
            char const* name;
            bool duringQuery;
            bool logged;
        } const cases[] = {{"abort at the query's first row", true, true},
                           {"abort just before the query", false, false}};
        for (Case const& c : cases) {
            FillerFixture fixture;
            // 50 rows fit into one batch of 1000, so an empty table at the end means that this
            // batch wrote nothing at all.
            for (int i = 0; i < 50; ++i)
                fixture.addDatum(videoStream, 100000 + i * 1000, 1);
            REQUIRE CHECK(fixture.commitDatum());
            // The plain pointer serves only to set the hooks; the shared object made from it owns
            // the connection.
            auto* const hooked = new HookedConnection(fixture.index.open());
            dvrSharedObject<dvrDB_sql> const db(hooked);
            // The task has to exist before the hook is set, as the hook calls abort() on it.
            dvr::TimeLookupFillerTask task(db, false);
            (c.duringQuery ? hooked->atDatumRow : hooked->beforeDatum) = [&] { task.abort(); };
            dvr::testing::LogCapture const log;
            task.execute();
            CHECK_CASE_EQUAL(c.name, 0u, fixture.rows(false).size());
            // An abort inside the query makes the query fail, and this is logged. One that comes
            // before it ends the run without a message.
            CHECK_CASE_EQUAL(c.name, c.logged, log.contains("Failed to construct TimeLookup table: Query failed"));
            CHECK_CASE_EQUAL(c.name, "10", fixture.progress.executing());
        }
    }

    // The two fillers ask for different layouts, so the final state tells which of them had the
    // last word.
    TEST(ANewFillerAbortsTheRunningOneAndWorksAlone)
    {
        FillerFixture fixture;
        std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> frames;
        for (int i = 0; i < 20; ++i)
            frames.emplace_back(videoStream, 100000 + i * 1000, 1 << (i % 4));
        for (auto const& [camera, ms, mask] : frames)
            fixture.addDatum(camera, ms, mask);
        REQUIRE CHECK(fixture.commitDatum());

        // The first filler stays inside its Datum query until it is aborted.
        auto* const hooked = new HookedConnection(fixture.index.open());
        dvrSharedObject<dvrDB_sql> const db(hooked);
        auto first = std::make_unique<dvr::TimeLookupFillerTask>(db, false);
        std::atomic<bool> inQuery = false;
        // Tells the test that the query is under way, then holds it there until the abort arrives.
        // Without an abort this loop would not end, so the test depends on the second filler to
        // give one.
        hooked->atDatumRow = [&] {
            inQuery = true;
            while (!first->checkForAbort())
                std::this_thread::yield();
        };
        std::thread running([&] { first->execute(); });
        // The result is kept and required only after both joins: leaving the test here would
        // destroy a thread that can still be joined, which ends the whole process.
        bool const entered = dvr::testing::eventually("the first filler in its query", [&] { return inQuery.load(); });
        std::thread second([&] {
            dvr::TimeLookupFillerTask task(fixture.index.open(), true);
            task.execute();
        });
        second.join();
        running.join();
        REQUIRE CHECK(entered);
        CHECK(first->checkForAbort());
        // The runs did not overlap, and the newest one's layout and rows are what remains.
        CHECK_EQUAL("1010", fixture.progress.executing());
        CHECK(dvrTimeLookupLayout::s_separateTimeLookupTables.load());
        CHECK(fixture.rows(true) == expectedRows(frames));
    }

    TEST(AnOutsideReaderSeesTheRowsTheStoreAndTheFillerWrite)
    {
        // A group of three frames in two seconds has one Datum row: its record chain holds the others,
        // which the filler reads back from the page file.
        std::uint8_t motion[4][2] = {{0, 0x01}, {197, 0x80}, {101, 0x40}, {0, 0x00}};
        // The first three frames form one group, chained by NEXT_FRAME_FOLLOWS, and the fourth
        // stands alone, hence the two Datum rows.
        struct Sent {
            std::int32_t secs;
            std::uint16_t ms;
            std::uint32_t flags;
        } const sent[] = {{7199, 250, dvrImageHeader::KEY | dvrImageHeader::NEXT_FRAME_FOLLOWS},
                          {7199, 900, dvrImageHeader::NEXT_FRAME_FOLLOWS},
                          {7200, 100, 0},
                          {7300, 0, dvrImageHeader::KEY}};
        for (bool const separate : {false, true}) {
            char const* const layout = separate ? "per level" : "single table";
            FillerLayoutFlag const flag;
            ProgressSettings progress;
            dvr::ScopedService<dvr::StoreSettings> const installed{&progress};
            MainStoreWorld world;
            // Over the empty index this run only sets up the layout, so that the store's own
            // inserter writes into it from the first frame on.
            dvr::TimeLookupFillerTask(world.open(), separate).execute();
            REQUIRE CHECK_CASE_EQUAL(layout, separate, dvrTimeLookupLayout::s_separateTimeLookupTables.load());

            std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> frames;
            {
                dvrFileSystemPointer pointer;
                pointer.partitions[0] = {'a', 2};
                pointer.count = 1;
                auto const store = std::make_unique<dvrFileSystem>(pointer, dvr::UString(),
                                                                   dvrStoreOptions{64, 533725184, 1, 0, false, {}, 0});
                std::vector<unsigned char> const bytes = store_fixture::countingPayload(300, 7, 3);
                for (std::size_t i = 0; i < std::size(sent); ++i) {
                    dvrFileQueueData data =
                        store_fixture::queuedFrame(300, sent[i].flags, dvrTime(sent[i].secs, sent[i].ms));
                    // Has to come before both uses below: the expected mask is computed from the
                    // same header that the store receives.
                    data.head.motion[motion[i][0]] = motion[i][1];
                    frames.emplace_back(data.camera.toInt64(), dvrTime(sent[i].secs, sent[i].ms).toMilliSeconds(),
                                        static_cast<std::int64_t>(dvrImage::getSearchArea(data.head.motion.data())));
                    CHECK(store->tryPushFile(bytes.data(), data, 200));
                }
                // The writer is stopped and the store destroyed at the end of this block, before
                // the files are read from outside.
                store->stopFileWrite();
            }
            std::string expected;
            for (std::string const& row : expectedRows(frames))
                expected += row + "\n";
            // The script prints the column names last, in the order the tables declare them.
            expected += separate ? "time_s,camera,motion_mask\n" : "level,time_s,camera,motion_mask\n";
            // Zone 63 makes a negative mask; the second 7200 comes from the second record of the group.
            CHECK_CASE(layout, expected.find("|-9223372036854775807\n") != std::string::npos);
            // The stream id 12884901889 is 3 * 2^32 + 1.
            CHECK_CASE(layout, expected.find("1|12884901889|7200|") != std::string::npos);
            CHECK_CASE_EQUAL(layout, expected, world.readFromOutside(separate));

            // Rebuilt from the two Datum rows and the page file, the rows are the same.
            auto const db = world.open();
            // The limit of 100000 lies far above the newest second, 7300, so all levels are
            // emptied and the filler has to rebuild everything from the recordings.
            dvrDBTransaction erase;
            for (std::int32_t const level : dvrTimeLookupLayout::s_defaultLevels)
                erase.add(dvrTimeLookupLayout::deleteBefore(separate, level, 100000));
            REQUIRE CHECK(db->executeTransaction(erase));
            dvr::TimeLookupFillerTask(db, separate).execute();
            CHECK_CASE_EQUAL(layout, expected, world.readFromOutside(separate));
        }
    }

    TEST(TheStartCheckFindsThePerLevelTablesInTheirOwnFiles)
    {
        FillerLayoutFlag const flag;
        ProgressSettings progress;
        dvr::ScopedService<dvr::StoreSettings> const installed{&progress};
        MainStoreWorld world;
        dvr::TimeLookupFillerTask(world.open(), true).execute();
        // Makes the flag contradict the files, as in a process that has just started and knows
        // nothing of the layout; the check has to find it out from the tables.
        FillerLayoutFlag::set(false);
        REQUIRE CHECK(checkDatabaseCondition(true));
        CHECK(dvrTimeLookupLayout::s_separateTimeLookupTables.load());
        // No single table is made beside them for the indexer to write into meanwhile.
        auto const db = world.open();
        dvrDBCustomQuery single{dvrTimeLookupLayout::singleTablePresenceQuery()};
        REQUIRE CHECK(db->executeQuery(single));
        CHECK(single.getRows().empty());
    }

    TEST(FillerWaitsWhileTheStoresWriterHasFramesQueued)
    {
        FillerLayoutFlag const flag;
        ProgressSettings progress;
        dvr::ScopedService<dvr::StoreSettings> const installed{&progress};
        MainStoreWorld world;
        // Declared and installed before the store, so the writer meets the gate from its first
        // write on and the gate outlives the store.
        GatedWrites gate;
        dvr::ScopedService<dvr::StoreFileCalls> const calls{&gate};
        dvrFileSystemPointer pointer;
        pointer.partitions[0] = {'a', 2};
        pointer.count = 1;
        auto const store = std::make_unique<dvrFileSystem>(pointer, dvr::UString(),
                                                           dvrStoreOptions{64, 533725184, 1, 0, false, {}, 0});
        // Makes the store known as the running one; the filler is given only a connection and has
        // no other way to learn of it.
        dvr::RunningStoreScope const running(store.get());
        std::vector<unsigned char> const bytes = store_fixture::countingPayload(300, 1, 1);
        CHECK(store->tryPushFile(bytes.data(), store_fixture::queuedFrame(300, dvrImageHeader::KEY, dvrTime(500, 0)),
                                 200));
        // The first frame is now held inside its write, so the second one pushed below stays in
        // the queue and the store is not idle.
        bool const writing = dvr::testing::eventually("the writer at the gate", [&] { return gate.waiting(); });
        CHECK(store->tryPushFile(bytes.data(), store_fixture::queuedFrame(300, dvrImageHeader::KEY, dvrTime(501, 0)),
                                 200));
        CHECK(!store->waitUntilIdle(0));
        auto const db = world.open();
        // Work for the filler on stream 5, which the frames pushed above do not use;
        // rowsOfTimeLookup() counts this stream alone.
        dvrDBCustomQuery datum{
            store_fixture::U("INSERT INTO Datum (time_ms, bytes, flags, conditions, codec, camera, phys_partition, "
              "phys_fn, phys_offset, motion_mask) VALUES (100000, 1, 1, 0, 'H264', 5, 'a', 1, 0, 3)")};
        REQUIRE CHECK(db->executeQuery(datum));

        // The filler gets to its first batch and waits there; aborted, it ends without a row.
        dvr::TimeLookupFillerTask filler(world.open(), false);
        std::thread run([&] { filler.execute(); });
        // The progress text is given out before the wait, so its appearance shows that the filler
        // has reached its first batch.
        bool const waits =
            dvr::testing::eventually("the filler before its first batch", [&] { return !progress.states().empty(); });
        // Counted while the filler is still waiting, but checked only after the join, when no
        // thread is left running.
        std::size_t const early = world.rowsOfTimeLookup();
        filler.abort();
        run.join();
        CHECK(writing && waits);
        CHECK_EQUAL(0u, early);
        CHECK_EQUAL(0u, world.rowsOfTimeLookup());
        CHECK_EQUAL("10", progress.executing());

        // Once the writer has written what was queued, the filler goes on.
        gate.open();
        CHECK(store->waitUntilIdle(10000));
        dvr::TimeLookupFillerTask(world.open(), false).execute();
        // One frame makes one row at each of the seven levels.
        CHECK_EQUAL(7u, world.rowsOfTimeLookup());
        store->stopFileWrite();
    }
}
