// Timing of a timeline's coverage: a day of 16 cameras read by a coverage task through the time lookup
// index, beside the same GROUP BY query stepped through the sqlite3 C API.
//
// Usage: bench_timeline_coverage [folder]   builds the index in the folder (default: a new one under
// /tmp, removed at the end) and prints the milliseconds of one coverage task over the day at the
// one-second level (the level a two-day-wide timeline queries a day at), the same query's rows
// stepped directly, and their ratio (goal: at most 1.5). The index holds one level-1 row per camera
// and recorded second and the coarser levels' rows, as the store's writer leaves them: 16 cameras
// recording in blocks of 10 minutes with 2 minutes' gaps, offset by 4 s per camera, so that their
// union still has gaps. The sides go in turns and each figure is the median of its turns.
#include "database/db_sql.h"
#include "database/record_search_query.h"
#include "database/database_rights.h"
#include "database/recording_index_path.h"
#include "database/time_lookup.h"
#include "objects/core_services.h"
#include "playback/time_buffer_task.h"
#include "records/record_frame_caches.h"
#include "runtime/login_state.h"
#include "store/index_schema.h"

#include <sqlite3.h>
#include <wx/init.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int cameras = 16;
constexpr long day = 86400;
constexpr long dayStart = 1700006400; // a midnight UTC
constexpr std::array<long, 7> levels{1, 5, 15, 60, 300, 900, 3600};

double milliseconds(Clock::duration elapsed)
{
    return std::chrono::duration<double, std::milli>(elapsed).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

dvrCameraID cameraId(int camera)
{
    return dvrCameraID(10 + camera, 0);
}

bool recorded(int camera, long second)
{
    return (second - dayStart + camera * 4) % 720 < 600;
}

// The rows the store's writer leaves for the day: per level one row per camera and bucket holding a
// recorded second. False when the index cannot be written.
bool fill(std::string const& path)
{
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(handle);
        return false;
    }
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(handle,
                           "INSERT OR IGNORE INTO TimeLookup(level, time_s, camera, motion_mask) VALUES (?, ?, ?, -1)",
                           -1, &insert, nullptr) != SQLITE_OK) {
        sqlite3_close(handle);
        return false;
    }
    sqlite3_exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (int camera = 0; camera < cameras; ++camera) {
        for (long const level : levels) {
            for (long bucket = dayStart; bucket < dayStart + day; bucket += level) {
                bool any = false;
                for (long second = bucket; second < bucket + level && !any; ++second)
                    any = recorded(camera, second);
                if (!any)
                    continue;
                sqlite3_bind_int64(insert, 1, level);
                sqlite3_bind_int64(insert, 2, bucket);
                sqlite3_bind_int64(insert, 3, cameraId(camera).toInt64());
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
        }
    }
    bool const ok = sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_finalize(insert);
    sqlite3_close(handle);
    return ok;
}

dvrRecordSearch daySearch()
{
    dvrRecordSearch search;
    for (int camera = 0; camera < cameras; ++camera)
        search.getCameras()[cameraId(camera)] = {};
    search.begin = dvrTime(static_cast<std::int32_t>(dayStart), 0);
    search.end = dvrTime(static_cast<std::int32_t>(dayStart + day), 0);
    return search;
}

// One coverage task over the day, as a timeline's forward task runs it; the number of ranges found.
std::size_t taskCoverage(double& ms)
{
    dvr::TimeBufferTask task(1, FORWARD, {dvrRecordSource(), daySearch()});
    auto const start = Clock::now();
    task.execute();
    ms = milliseconds(Clock::now() - start);
    return task.timeBuffer()->ranges().size();
}

// The task's query text stepped directly; the number of seconds read.
std::size_t directQuery(std::string const& path, double& ms)
{
    std::string const text = dvrDBTimeQuery(daySearch(), 1, FORWARD).getQueryText().getUTF8();
    auto const start = Clock::now();
    sqlite3* handle = nullptr;
    sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(handle, text.c_str(), -1, &query, nullptr);
    std::vector<std::int64_t> seconds;
    while (sqlite3_step(query) == SQLITE_ROW)
        seconds.push_back(sqlite3_column_int64(query, 0));
    sqlite3_finalize(query);
    sqlite3_close(handle);
    ms = milliseconds(Clock::now() - start);
    return seconds.size();
}

} // namespace

int main(int argc, char** argv)
{
    // The SQL layer asks wx for installation paths and logs through it.
    wxInitializer const initializer;
    bool const ownFolder = argc < 2;
    std::filesystem::path const folder =
        !ownFolder ? std::filesystem::path(argv[1])
                   : std::filesystem::temp_directory_path() / ("vorelt-coverage-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::string const path = (folder / "index.db").string();
    std::filesystem::remove(path);

    dvr::ScopedService<dvr::CoreServices> const core{&dvr::CoreServices::standIn()};
    dvr::ScopedService<dvr::DatabaseRights> const rights{&dvr::DatabaseRights::standIn()};
    dvr::ScopedService<dvr::RecordFrameCaches> const caches{&dvr::RecordFrameCaches::standIn()};
    dvr::IndexTimeLookups lookups;
    dvr::ScopedService<dvr::TimeLookups> const lookupsInstalled{&lookups};
    dvr::LoginState::SystemScope const system;

    {
        dvrSharedObject<dvrDB_sql> const db = dvrDB_sql::createNewEmptyDatabase(
            dvrDBPurpose::BackupIndex, dvr::US("sqlite3"), dvr::UString::fromUTF8(path));
        if (!db || !dvrIndexSchema::createTables(*db)) {
            std::fprintf(stderr, "cannot make the index %s\n", path.c_str());
            return 1;
        }
        // The single time-lookup table, as a new store makes it.
        dvrIndexSchema::updateIndexDatabase(*db);
    }
    auto const filled = Clock::now();
    if (!fill(path)) {
        std::fprintf(stderr, "cannot fill the index %s\n", path.c_str());
        return 1;
    }
    std::printf("index of %d cameras x 24 h built in %.0f ms\n", cameras, milliseconds(Clock::now() - filled));
    dvr::RecordingIndexPath::instance().set(dvr::UString::fromUTF8(path));

    std::vector<double> task;
    std::vector<double> direct;
    std::size_t ranges = 0;
    std::size_t seconds = 0;
    for (int turn = 0; turn < 7; ++turn) {
        double ms = 0;
        ranges = taskCoverage(ms);
        task.push_back(ms);
        seconds = directQuery(path, ms);
        direct.push_back(ms);
    }
    double const taskMs = median(task);
    double const directMs = median(direct);
    std::printf("%-40s %9.1f ms (%zu ranges)\n", "coverage task, a day of 16 cameras", taskMs, ranges);
    std::printf("%-40s %9.1f ms (%zu seconds)\n", "the same GROUP BY through sqlite3", directMs, seconds);
    std::printf("%-40s %9.2f (goal <= 1.50)\n", "ratio", directMs > 0 ? taskMs / directMs : 0.0);

    if (ownFolder)
        std::filesystem::remove_all(folder);
    return ranges > 0 && seconds > 0 ? 0 : 1;
}
