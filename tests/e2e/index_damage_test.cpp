// The daemon keeps every recording indexed when its index goes: deleted while the daemon was stopped,
// or damaged under the running daemon. A camera on the local RTSP source is recorded; after the
// damage the store's check reads the rows back against the page files, and every record that begins
// a group in the page files must have its row.
#include "daemon_home.h"
#include "daemon_process.h"

#include "records/page_file_reader.h"
#include "store/store_check.h"
#include "tools/image_headers.h"

#include <UnitTest++/UnitTestPP.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "network/tests/local_rtsp_source.h"

using namespace std::chrono_literals;
using dvr::e2e::DaemonProcess;
using dvr::e2e::startedLine;

namespace {

std::size_t videoRows(std::filesystem::path const& root, std::filesystem::path const& index)
{
    std::vector<dvr::StoreRow> const rows =
        dvr::StoreCheck(root, index).readRows().value_or(std::vector<dvr::StoreRow>());
    return static_cast<std::size_t>(
        std::count_if(rows.begin(), rows.end(), [](dvr::StoreRow const& row) { return row.codec == "H264"; }));
}

// Waits until the index holds at least count video rows; false after the bound.
bool waitForVideoRows(std::filesystem::path const& root, std::filesystem::path const& index, std::size_t count)
{
    auto const deadline = std::chrono::steady_clock::now() + 90s;
    while (videoRows(root, index) < count)
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        else
            std::this_thread::sleep_for(200ms);
    return true;
}

// The store check after the daemon stopped: no broken row, no record without its row. Returns the
// rows.
std::vector<dvr::StoreRow> checkEveryRecordIndexed(std::filesystem::path const& root,
                                                   std::filesystem::path const& index)
{
    dvr::StoreCheck const check(root, index);
    dvr::StoreCheckResult const result = check.run();
    CHECK_EQUAL("", result.error);
    for (dvr::StoreFault const& fault : result.faults)
        CHECK_EQUAL("", fault.row.where() + ": " + fault.reason);
    for (dvr::StoreRow const& record : check.unindexedRecords(result.rows))
        CHECK_EQUAL("", "no row for the record at " + record.where());
    return result.rows;
}

// Damages, under the running daemon, the page of the index that holds the root of the Datum rows'
// camera index (page 1 stays intact), so that the next update of the rows meets a malformed page:
// the index is checkpointed first so that its file holds every page, and its first page is written
// again afterwards so that every connection reads the others from the file anew.
bool damageRowIndexPage(std::filesystem::path const& index)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(index.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, 5000);
    auto number = [&](char const* sql) {
        sqlite3_stmt* statement = nullptr;
        long long value = -1;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return value;
    };
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    long long const root = number("SELECT rootpage FROM sqlite_master WHERE name='idx_datum_camera_time'");
    long long const pageSize = number("PRAGMA page_size");
    long long const version = number("PRAGMA user_version");
    bool damaged = false;
    if (root >= 2 && pageSize >= 512) {
        std::fstream file(index, std::ios::in | std::ios::out | std::ios::binary);
        std::vector<char> const garbage(static_cast<std::size_t>(pageSize), '\xa5');
        file.seekp(static_cast<std::streamoff>(pageSize * (root - 1)));
        file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
        damaged = static_cast<bool>(file.flush());
    }
    std::string const touch = "PRAGMA user_version = " + std::to_string(version);
    damaged = damaged && sqlite3_exec(db, touch.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return damaged;
}

// The longest pause (ms) between two video frames recorded one after the other, read from the
// records of the page files.
std::int64_t longestVideoGap(std::filesystem::path const& root)
{
    std::vector<std::int64_t> times;
    for (auto const& file : std::filesystem::directory_iterator(root / "a")) {
        if (!file.path().filename().string().starts_with("vlx"))
            continue;
        dvrPageFileReader reader;
        if (!reader.open(file.path().string()))
            continue;
        for (std::uint64_t offset = 0;;) {
            dvrPageFileReader::Headers const headers = reader.readHeaders(offset);
            if (!reader.holdsWhole(headers))
                break;
            if ((headers.record.head.flags & dvrImageHeader::AUDIO_FRAME) == 0)
                times.push_back(headers.record.timeMs);
            offset = headers.end();
        }
    }
    std::sort(times.begin(), times.end());
    std::int64_t longest = 0;
    for (std::size_t i = 1; i < times.size(); ++i)
        longest = std::max(longest, times[i] - times[i - 1]);
    return longest;
}

// The local RTSP source and a home whose settings add it as a camera recorded into space "a".
struct RecordedCamera {
    dvr::testing::LocalRtspSource source{"digest", 0, "demo", "demo"};
    dvr::e2e::DaemonHome home;

    // False, with the reason printed, when the source's programs are missing (the test is skipped);
    // a failed check when the settings cannot be written.
    bool ready()
    {
        if (!source.missing().empty()) {
            std::printf("Index damage test skipped: %s\n", source.missing().c_str());
            return false;
        }
        CHECK(source.port() > 0);
        bool const written =
            home.writeSettings(dvr::e2e::recordingSpaceLines() +
                               dvr::e2e::localRtspCameraLines({.id = "c0000000-0000-4000-8000-000000000541",
                                                               .port = source.port(),
                                                               .user = "demo",
                                                               .password = "demo"}));
        CHECK(written);
        return source.port() > 0 && written;
    }
};

} // namespace

SUITE(DaemonIndexDamage)
{
    TEST(AnIndexDeletedWhileTheDaemonWasStoppedIsRebuiltFromThePageFiles)
    {
        RecordedCamera recorded;
        if (!recorded.ready())
            return;
        dvr::e2e::DaemonHome const& home = recorded.home;
        std::size_t before = 0;
        {
            DaemonProcess daemon(home.arguments(), home.options());
            REQUIRE CHECK(daemon.started());
            REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), startedLine, 120s));
            CHECK(waitForVideoRows(home.captureRoot(), home.index(), 30));
            daemon.signal(SIGTERM);
            CHECK_EQUAL(1, daemon.wait(120s).value_or(-1));
            before = videoRows(home.captureRoot(), home.index());
        }
        for (char const* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(home.index().string() + suffix);
        // The next start's own lines.
        std::filesystem::remove(home.path() / "Vorelt" / "vorelt.log");
        {
            DaemonProcess daemon(home.arguments(), home.options());
            REQUIRE CHECK(daemon.started());
            REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), startedLine, 120s));
            daemon.signal(SIGTERM);
            CHECK_EQUAL(1, daemon.wait(120s).value_or(-1));
            CHECK(dvr::e2e::readFile(daemon.logFile()).find("were indexed from the page files") != std::string::npos);
        }
        checkEveryRecordIndexed(home.captureRoot(), home.index());
        CHECK(videoRows(home.captureRoot(), home.index()) >= before);
    }

    TEST(AnIndexDamagedWhileRecordingIsRebuiltAndRecordingGoesOn)
    {
        RecordedCamera recorded;
        if (!recorded.ready())
            return;
        dvr::e2e::DaemonHome const& home = recorded.home;
        DaemonProcess daemon(home.arguments(), home.options());
        REQUIRE CHECK(daemon.started());
        REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), startedLine, 120s));
        REQUIRE CHECK(waitForVideoRows(home.captureRoot(), home.index(), 30));
        REQUIRE CHECK(damageRowIndexPage(home.index()));
        // The next index update meets the damage; the rebuilt index then takes the rows of what is
        // recorded after it.
        CHECK(daemon.waitForFile(daemon.logFile(), "The recording index was rebuilt", 60s));
        std::size_t const rebuilt = videoRows(home.captureRoot(), home.index());
        CHECK(waitForVideoRows(home.captureRoot(), home.index(), rebuilt + 30));
        daemon.signal(SIGTERM);
        CHECK_EQUAL(1, daemon.wait(120s).value_or(-1));
        std::string const log = dvr::e2e::readFile(daemon.logFile());
        CHECK(log.find("malformed") != std::string::npos);
        checkEveryRecordIndexed(home.captureRoot(), home.index());
        // The source sends 15 frames a second: recording never paused for long.
        std::int64_t const gap = longestVideoGap(home.captureRoot());
        std::printf("Longest pause between recorded video frames around the rebuild: %lld ms\n",
                    static_cast<long long>(gap));
        CHECK(gap < 2000);
    }
}
