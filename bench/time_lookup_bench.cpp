// Timing of the time lookup over a recording index of 24 hours x 16 cameras: the next recorded second
// and the coverage of a timeline window, read from the time-lookup rows, beside the same answers read
// from the Datum rows directly in the same run.
//
// Usage: bench_time_lookup [folder]   builds its index in the folder (default: a new one under /tmp,
// removed at the end; nothing is kept) and prints, for the single table and for the per-level tables:
//   - the p50 and p99 milliseconds of 400 seeks to the next recorded second of one camera from a
//     random time, beside the Datum query of the same answer ("SELECT min(time_ms) FROM Datum WHERE
//     ..."), and the ratio of the p50s;
//   - the same for seeks to the next second with motion in one zone (hour rows first, then seconds);
//   - the p50 and p99 of the coverage of a one-hour window at one-minute resolution (a timeline at
//     minute pixels), and of the whole day at one-hour resolution, beside the Datum rows of the window
//     read and merged into the same ranges;
//   - the p50 and p99 of 200 seeks of a playback view (dvrView::seekTo, its seek thread and buffer
//     filler) to a recorded second of one camera until the camera holds that second's key frame read
//     from its page file, beside the Datum query of the same row and the same page read directly,
//     and the ratio of the p50s (goal: p99 at most 50 ms, p50 at most 3 times the direct one).
// Recordings: each camera records 40% of the minutes of the day (in runs of two minutes out of five,
// shifted per camera), one indexed key frame per second, motion in the zone of the minute's number;
// every row names the one record of the folder's single page file.
#include "database/db_query.h"
#include "database/db_sql.h"
#include "database/record_search_query.h"
#include "database/tests/database_rights_fake.h"
#include "database/time_lookup.h"
#include "database/time_lookup_layout.h"
#include "objects/tests/core_services_fake.h"
#include "playback/view.h"
#include "playback/view_buffer_filler.h"
#include "playback/tests/rows_camera.h"
#include "playback/view_index_sql.h"
#include "records/frame_link.h"
#include "records/record_frame_caches.h"
#include "records/record_source.h"
#include "runtime/dynamic_buffer.h"
#include "runtime/login_state.h"
#include "runtime/mutex.h"
#include "runtime/task_scheduler.h"
#include "store/data_index.h"
#include "store/file.h"
#include "store/file_system.h"
#include "store/frame_cache.h"
#include "store/index_schema.h"
#include "tools/camera_id.h"
#include "tools/image_headers.h"
#include "tools/path.h"

#include <sqlite3.h>
#include <wx/init.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int cameras = 16;
constexpr std::int64_t daySeconds = 24 * 3600;
constexpr std::int64_t base = 1'700'006'400; // a multiple of 3600

dvr::UString U(std::string const& text)
{
    return dvr::UString::fromUTF8(text);
}

bool recorded(int camera, std::int64_t second)
{
    return (second / 60 + camera) % 5 < 2;
}

std::int64_t maskOf(std::int64_t second)
{
    return std::int64_t{1} << (second / 60 % 64);
}

void exec(sqlite3* db, std::string const& sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
        std::printf("statement failed: %s\n", message != nullptr ? message : "");
    sqlite3_free(message);
}

// The Datum rows and the time-lookup rows of both layouts, written straight through SQLite.
void buildIndex(std::string const& folder)
{
    std::string const path = folder + "/index.db";
    {
        auto db = dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::BackupIndex, U(SQLITE3_DATABASE_TYPE), U(path));
        if (!db || !dvrIndexSchema::createTables(*db))
            std::printf("the index could not be made\n");
    }
    sqlite3* handle = nullptr;
    sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    for (std::int32_t const level : dvrTimeLookupLayout::s_defaultLevels)
        exec(handle, "ATTACH DATABASE '" + folder + "/" + dvrTimeLookupLayout::levelSchema(level) + ".db' AS " +
                         dvrTimeLookupLayout::levelSchema(level));
    exec(handle, "BEGIN");
    for (bool const separate : {false, true})
        for (dvr::UString const& statement : dvrTimeLookupLayout::schemaStatements(separate))
            if (statement.getUTF8().rfind("DROP", 0) != 0)
                exec(handle, statement.getUTF8());
    sqlite3_stmt* datum = nullptr;
    sqlite3_prepare_v2(handle,
                       "INSERT INTO Datum (time_ms, bytes, flags, conditions, codec, camera, phys_partition, "
                       "phys_fn, phys_offset, motion_mask) VALUES (?, 1000, 1, 0, 'H264', ?, 'a', 0, 0, ?)",
                       -1, &datum, nullptr);
    std::map<std::tuple<long, std::int64_t, std::int64_t>, std::int64_t> buckets;
    for (std::int64_t second = base; second < base + daySeconds; ++second)
        for (int camera = 1; camera <= cameras; ++camera) {
            if (!recorded(camera, second))
                continue;
            std::int64_t const id = dvrCameraID(camera, 0).toInt64();
            sqlite3_bind_int64(datum, 1, second * 1000 + camera * 10);
            sqlite3_bind_int64(datum, 2, id);
            sqlite3_bind_int64(datum, 3, maskOf(second));
            sqlite3_step(datum);
            sqlite3_reset(datum);
            for (std::int32_t const level : dvrTimeLookupLayout::s_defaultLevels)
                buckets[{level, id, second / level * level}] |= maskOf(second);
        }
    sqlite3_finalize(datum);
    std::map<long, sqlite3_stmt*> inserts;
    for (bool const separate : {false, true})
        for (std::int32_t const level : dvrTimeLookupLayout::s_defaultLevels) {
            sqlite3_stmt* insert = nullptr;
            sqlite3_prepare_v2(handle, dvrTimeLookupLayout::insertRowTemplate(separate, level).getUTF8().c_str(), -1,
                               &insert, nullptr);
            inserts[separate ? level : -level] = insert;
        }
    for (auto const& [key, mask] : buckets) {
        auto const [level, id, start] = key;
        for (bool const separate : {false, true}) {
            sqlite3_stmt* const insert = inserts[separate ? level : -level];
            int column = 1;
            if (!separate)
                sqlite3_bind_int64(insert, column++, level);
            sqlite3_bind_int64(insert, column++, id);
            sqlite3_bind_int64(insert, column++, start);
            sqlite3_bind_int64(insert, column, mask);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
    }
    for (auto const& [level, insert] : inserts)
        sqlite3_finalize(insert);
    exec(handle, "COMMIT");
    sqlite3_close(handle);
}

struct Figures {
    double p50 = 0;
    double p99 = 0;
};

Figures measure(int runs, std::function<void(int)> const& run)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        auto const start = Clock::now();
        run(i);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)]};
}

void print(char const* what, Figures const& lookup, Figures const& direct)
{
    std::printf("  %-44s p50 %8.3f ms  p99 %8.3f ms   Datum directly: p50 %8.3f ms  p99 %8.3f ms   ratio %.2f\n", what,
                lookup.p50, lookup.p99, direct.p50, direct.p99, lookup.p50 > 0 ? direct.p50 / lookup.p50 : 0.0);
}

std::int64_t firstNumber(dvrDB_sql& db, std::string const& sql)
{
    dvrDBCustomQuery query{U(sql)};
    if (!db.executeQuery(query) || query.getRows().empty())
        return -1;
    std::string const text = query.getRows().front().get(U("v")).getUTF8();
    return text.empty() ? -1 : std::strtoll(text.c_str(), nullptr, 10);
}

// The recorded seconds of a camera in [from, to) from its Datum rows, merged into ranges of whole
// buckets of the resolution, as the time lookup gives them.
class DatumCoverage final : public dvrDBQuery {
public:
    DatumCoverage(std::int64_t camera, std::int64_t from, std::int64_t to, long resolution)
        : m_text("SELECT time_ms FROM Datum WHERE camera = " + std::to_string(camera) + " AND time_ms >= " +
                 std::to_string(from * 1000) + " AND time_ms < " + std::to_string(to * 1000) + " ORDER BY time_ms"),
          m_resolution(resolution)
    {
    }
    dvr::UString getQueryText() const override { return U(m_text); }
    int rowCallback(unsigned count, char const* const*, char const* const* values) override
    {
        if (count > 0 && values[0] != nullptr) {
            long const bucket = std::strtoll(values[0], nullptr, 10) / 1000 / m_resolution * m_resolution;
            coverage.insertArea(bucket, bucket + m_resolution);
        }
        return 0;
    }
    dvrAreaSet<long> coverage;

private:
    std::string m_text;
    long m_resolution;
};

void benchLayout(std::string const& folder, bool separate)
{
    {
        dvrMutexLocker const layout(dvrTimeLookupLayout::s_separateTimeLookupTablesMutex, nullptr, false);
        dvrTimeLookupLayout::s_separateTimeLookupTables = separate;
    }
    std::printf("%s:\n", separate ? "per-level tables" : "single table");
    dvrSharedObject<dvrDB_sql> const db =
        dvrDB_sql::doCreate(dvrDBPurpose::Index, U(SQLITE3_DATABASE_TYPE), U(folder + "/index.db"), false, false);
    if (!db) {
        std::printf("  the index could not be opened\n");
        return;
    }
    dvrTimeLookup lookup(db);
    std::mt19937_64 random(separate ? 7 : 5);
    auto const pick = [&](int count, std::int64_t span) {
        std::vector<std::pair<int, std::int64_t>> picks;
        for (int i = 0; i < count; ++i)
            picks.emplace_back(static_cast<int>(random() % cameras) + 1,
                               base + static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(span)));
        return picks;
    };
    auto const search = [](int camera, std::int64_t motion) {
        dvrRecordSearch out;
        dvrRecordSearch::SearchArea& area = out.getCameras()[dvrCameraID(camera, 0)];
        area.areaSearch = motion != 0;
        area.searchArea = motion;
        return out;
    };
    auto const seeks = pick(400, daySeconds);
    Figures const seek = measure(400, [&](int i) {
        auto const [camera, time] = seeks[static_cast<std::size_t>(i)];
        lookup.seekNext(time, search(camera, 0), FORWARD);
    });
    Figures const seekDirect = measure(400, [&](int i) {
        auto const [camera, time] = seeks[static_cast<std::size_t>(i)];
        firstNumber(*db, "SELECT min(time_ms) AS v FROM Datum WHERE time_ms >= " + std::to_string((time + 1) * 1000) +
                             " AND camera = " + std::to_string(dvrCameraID(camera, 0).toInt64()));
    });
    print("next recorded second", seek, seekDirect);

    // A zone that moves only in every 64th minute: motion seeks pass many hours.
    Figures const motion = measure(400, [&](int i) {
        auto const [camera, time] = seeks[static_cast<std::size_t>(i)];
        lookup.seekNext(time, search(camera, maskOf(base + 17 * 60)), FORWARD);
    });
    Figures const motionDirect = measure(400, [&](int i) {
        auto const [camera, time] = seeks[static_cast<std::size_t>(i)];
        firstNumber(*db, "SELECT min(time_ms) AS v FROM Datum WHERE time_ms >= " + std::to_string((time + 1) * 1000) +
                             " AND camera = " + std::to_string(dvrCameraID(camera, 0).toInt64()) +
                             " AND motion_mask & " + std::to_string(maskOf(base + 17 * 60)) + " != 0");
    });
    print("next second with motion in one zone", motion, motionDirect);

    auto const windows = pick(200, daySeconds - 3600);
    auto const coverage = [&](int camera, std::int64_t from, std::int64_t to, long resolution) {
        dvrRecordSearch window = search(camera, 0);
        window.begin = dvrTime(static_cast<std::int32_t>(from), 0);
        window.end = dvrTime(static_cast<std::int32_t>(to), 0);
        return lookup.getTimeBuffer(resolution, window, FORWARD, nullptr);
    };
    Figures const hour = measure(200, [&](int i) {
        auto const [camera, from] = windows[static_cast<std::size_t>(i)];
        coverage(camera, from / 60 * 60, from / 60 * 60 + 3600, 60);
    });
    Figures const hourDirect = measure(200, [&](int i) {
        auto const [camera, from] = windows[static_cast<std::size_t>(i)];
        DatumCoverage rows(dvrCameraID(camera, 0).toInt64(), from / 60 * 60, from / 60 * 60 + 3600, 60);
        db->executeQuery(rows);
    });
    print("coverage of 1 h at 60 s", hour, hourDirect);

    Figures const day = measure(32, [&](int i) { coverage(i % cameras + 1, base, base + daySeconds, 3600); });
    Figures const dayDirect = measure(32, [&](int i) {
        DatumCoverage rows(dvrCameraID(i % cameras + 1, 0).toInt64(), base, base + daySeconds, 3600);
        db->executeQuery(rows);
    });
    print("coverage of 24 h at 3600 s", day, dayDirect);

    // The answers, checked against the Datum rows outside the timing.
    int checked = 0;
    int differing = 0;
    for (auto const& [camera, time] : seeks) {
        std::int64_t const id = dvrCameraID(camera, 0).toInt64();
        std::int64_t const ms = firstNumber(
            *db, "SELECT min(time_ms) AS v FROM Datum WHERE time_ms >= " + std::to_string((time + 1) * 1000) +
                     " AND camera = " + std::to_string(id));
        long const expected = ms < 0 ? time : static_cast<long>(ms / 1000);
        differing += lookup.seekNext(time, search(camera, 0), FORWARD) != expected;
        ++checked;
    }
    for (int camera = 1; camera <= cameras; ++camera) {
        DatumCoverage rows(dvrCameraID(camera, 0).toInt64(), base, base + daySeconds, 3600);
        db->executeQuery(rows);
        std::ostringstream fromRows, fromLookup;
        fromRows << rows.coverage;
        fromLookup << *coverage(camera, base, base + daySeconds, 3600);
        differing += fromRows.str() != fromLookup.str();
        ++checked;
    }
    std::printf("  %d of %d answers checked against the Datum rows differ\n", differing, checked);
}

// The services a view over a store in a folder needs in this process: no frame caches, no links.
class NoFrameCaches final : public dvr::RecordFrameCaches {
public:
    void findFrameCache(dvrRecordSource const&, dvrSharedObject<dvrFrameCache const>& cache) override
    {
        cache = dvrSharedObject<dvrFrameCache const>();
    }

private:
    dvr::ScopedService<dvr::RecordFrameCaches> const m_installed{this};
};

class NoFrameLinks final : public dvr::FrameReadingServices {
public:
    std::unique_ptr<dvr::FrameLink> findLink(dvr::UString const&) override { return nullptr; }
    std::optional<int> getPermittedSeconds(dvr::UString const&) override { return std::nullopt; }
    bool hasCamRights(dvr::UString const&, dvrCameraID) override { return true; }

private:
    dvr::ScopedService<dvr::FrameReadingServices> const m_installed{this};
};

// The one record every Datum row of the index names: offset 0 of page 0 of partition "a", a key frame
// of the rows' 1000 payload bytes.
bool writePage(std::string const& folder)
{
    std::filesystem::create_directories(folder + "/a");
    std::vector<unsigned char> record(1000 + dvrFileSystem::recordHeaderSize, 0x33);
    dvrImageHeader head;
    head.length = 1000;
    head.flags = dvrImageHeader::KEY | dvrImageHeader::EXTENDED;
    head.extHeaderSize = dvrExtendedImageHeader::SIZE;
    head.serialize(record.data());
    dvrExtendedImageHeader extended;
    extended.type = dvrExtendedImageHeader::TYPE_FRAME_TIME;
    extended.timestamp.tv_sec = static_cast<std::int32_t>(base);
    extended.serialize(record.data() + dvrImageHeader::SIZE);
    dvrFile page(getCaptureFilePath('a', 0, U(folder)), false);
    bool const written = page.write(record.data(), static_cast<std::uint32_t>(record.size()), 0);
    page.sync();
    return written;
}

// Reads the record a row names from the store; false unless a key frame came.
bool readKeyFrame(dvrRecordSource const& store, dvrSharedObject<dvrDynamicBuffer<unsigned char>> const& buffer,
                  char partition, std::int32_t file, std::uint32_t offset)
{
    std::vector<dvrRecordSource::FrameReader::Frame> frames;
    bool valid = false;
    dvrRecordSource::FrameReader reader;
    reader.partition = partition;
    reader.file = file;
    reader.offset = offset;
    reader.frames = &frames;
    reader.ok = &valid;
    return store.readFrames(buffer, {reader}, nullptr) && valid && !frames.empty() && frames.front().isKey();
}

// The time from a view's seekTo to the key frame of the sought second read at its playback camera (the
// seek thread and the buffer filler hand the camera its rows, the camera reads the record they name),
// beside the Datum query of the same row and the same record read directly.
void benchSeekToFirstFrame(std::string const& folder)
{
    if (!writePage(folder)) {
        std::printf("seekTo to the first frame: the page file could not be written\n");
        return;
    }
    dvrRecordSource const store(dvr::UString(), U(folder));
    database_fixture::DatabaseRightsFake rights([](dvr::UString const&) { return true; });
    NoFrameCaches frameCaches;
    NoFrameLinks frameLinks;
    dvr::SqlViewIndex viewIndex;
    dvr::ScopedService<dvr::ViewIndex> const viewIndexInstalled(&viewIndex);
    dvr::IndexTimeLookups timeLookups;
    dvr::ScopedService<dvr::TimeLookups> const timeLookupsInstalled(&timeLookups);
    struct Scheduler {
        ~Scheduler() { owner->destroy(); }
        dvr::TaskScheduler* owner = new dvr::TaskScheduler(2);
    } const scheduler;
    dvr::Installed<dvr::CoreServices, objects_fixture::SchedulerFake> const services(scheduler.owner);
    dvrSharedObject<dvrDynamicBuffer<unsigned char>> const buffer(new dvrDynamicBuffer<unsigned char>);

    constexpr int playbackCamera = 5;
    std::mt19937_64 random(13);
    std::vector<dvrTime> times;
    while (times.size() < 200) {
        std::int64_t const second = base + static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(daySeconds));
        if (recorded(playbackCamera, second))
            times.emplace_back(static_cast<std::int32_t>(second), 500);
    }

    int missed = 0;
    Figures view;
    std::vector<double> callerMs;
    dvrRecordSearch fillerSearch;
    {
        dvrSharedObject<playback_fixture::RowsCamera> const camera(
            new playback_fixture::RowsCamera(store, dvrCameraID(playbackCamera, 0)));
        dvrView playback;
        playback.setPlaybackState(0);
        playback.addCamera(camera);
        playback.getRecordSearch(fillerSearch, &store, true, std::nullopt);
        view = measure(static_cast<int>(times.size()), [&](int i) {
            dvrTime const& t = times[static_cast<std::size_t>(i)];
            camera->forget();
            auto const start = Clock::now();
            playback.seekTo(t);
            callerMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            // The first row of the group of pictures that shows t: the key frame of t's second.
            std::vector<dvrDataIndex> const gop = camera->waitForGop(t, std::chrono::seconds(5));
            missed += gop.empty() || t - gop.front().t >= dvrTime(1) ||
                      !readKeyFrame(store, buffer, gop.front().mountpoint, gop.front().page, gop.front().pointer);
        });
    }
    std::sort(callerMs.begin(), callerMs.end());

    dvrSharedObject<dvrDB_sql> const db =
        dvrDB_sql::doCreate(dvrDBPurpose::Index, U(SQLITE3_DATABASE_TYPE), U(folder + "/index.db"), false, false);
    if (!db) {
        std::printf("seekTo to the first frame: the index could not be opened\n");
        return;
    }
    std::int64_t const id = dvrCameraID(playbackCamera, 0).toInt64();
    Figures const direct = measure(static_cast<int>(times.size()), [&](int i) {
        std::int64_t const ms = times[static_cast<std::size_t>(i)].toMilliSeconds();
        dvrDBCustomQuery query{U("SELECT phys_partition, phys_fn, phys_offset FROM Datum WHERE camera = " +
                                 std::to_string(id) + " AND time_ms <= " + std::to_string(ms) + " AND time_ms > " +
                                 std::to_string(ms - 1000) + " AND (flags & 1) != 0 ORDER BY time_ms DESC LIMIT 1")};
        if (!db->executeQuery(query) || query.getRows().empty()) {
            ++missed;
            return;
        }
        dvrDBRow const& row = query.getRows().front();
        missed += !readKeyFrame(store, buffer, row.get(U("phys_partition")).getUTF8().at(0),
                                static_cast<std::int32_t>(std::strtol(row.get(U("phys_fn")).getUTF8().c_str(), nullptr, 10)),
                                static_cast<std::uint32_t>(std::strtoul(row.get(U("phys_offset")).getUTF8().c_str(), nullptr, 10)));
    });
    // The part of the view's time spent in the buffer filler's own query: the rows of the window
    // around the sought time for the streams the view asks of the source.
    Figures const fillerQuery = measure(static_cast<int>(times.size()), [&](int i) {
        dvrRecordSearch search = fillerSearch;
        search.begin = times[static_cast<std::size_t>(i)] - dvrTime::convertMillis(dvrView::BufferFiller::FillMs);
        search.end = times[static_cast<std::size_t>(i)] + dvrTime::convertMillis(dvrView::BufferFiller::FillMs);
        dvrDBDatumQuery query(search, FORWARD);
        db->executeQuery(query);
    });
    std::printf("seekTo to the first frame at the playback camera (%zu seeks):\n", times.size());
    std::printf("  view: p50 %8.3f ms  p99 %8.3f ms   Datum query and page read directly: p50 %8.3f ms  p99 %8.3f ms\n",
                view.p50, view.p99, direct.p50, direct.p99);
    std::printf("  of the view's time: seekTo on the caller's thread p50 %8.3f ms; the filler's query of its window "
                "run directly p50 %8.3f ms\n",
                callerMs[callerMs.size() / 2], fillerQuery.p50);
    std::printf("  ratio of the p50s %.2f (goal: p99 at most 50 ms, p50 at most 3 times the direct one); %d seeks "
                "without their key frame\n",
                direct.p50 > 0 ? view.p50 / direct.p50 : 0.0, missed);
}

} // namespace

int main(int argc, char** argv)
{
    wxInitializer framework;
    dvr::LoginState::SystemScope const system;
    std::string folder = argc > 1 ? argv[1] : "";
    bool const made = folder.empty();
    if (made) {
        char name[] = "/tmp/vorelt-time-lookup-bench-XXXXXX";
        if (::mkdtemp(name) == nullptr)
            return 1;
        folder = name;
    }
    std::filesystem::create_directories(folder);
    auto const start = Clock::now();
    buildIndex(folder);
    std::printf("index of 24 h x %d cameras built in %.1f s\n", cameras,
                std::chrono::duration<double>(Clock::now() - start).count());
    benchLayout(folder, false);
    benchLayout(folder, true);
    benchSeekToFirstFrame(folder);
    if (made)
        std::filesystem::remove_all(folder);
    return 0;
}
