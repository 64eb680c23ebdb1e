// A playback view over what the daemon recorded: the daemon records the local GStreamer source in two
// runs with a gap between them, and this process opens the capture folder as a store in a folder and
// plays it with the view's own buffer filler, seek thread and gap search over the index files: a seek
// to a past second, speeds 2 and -1, frame steps, the jump over the gap, and the turn to live at the end.
#include "daemon_home.h"
#include "daemon_process.h"

#include "database/tests/database_rights_fake.h"
#include "database/time_lookup.h"
#include "objects/tests/core_services_fake.h"
#include "playback/session.h"
#include "playback/tests/rows_camera.h"
#include "playback/view.h"
#include "playback/view_index_sql.h"
#include "records/frame_link.h"
#include "records/record_frame_caches.h"
#include "records/record_source.h"
#include "runtime/dynamic_buffer.h"
#include "runtime/login_state.h"
#include "runtime/observer.h"
#include "runtime/task_scheduler.h"
#include "store/data_index.h"
#include "store/frame_cache.h"
#include "store/store_check.h"
#include "testing/eventually.h"
#include "tools/image_headers.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "network/tests/local_rtsp_source.h"

using namespace std::chrono_literals;
using dvr::e2e::DaemonProcess;
using dvr::e2e::startedLine;
using dvr::testing::eventually;
using playback_fixture::RowsCamera;

namespace {

// The services this process needs to read a store in a folder: no frame caches, no recorder links.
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

// Every playback time the view announced, in order.
class TimeLog final : public dvrObserver {
public:
    explicit TimeLog(dvrView& view) : m_view(view) { view.addObserver(this, DVR_NOTIFY_VIEW_TIME); }
    ~TimeLog() override { detachNotifiers(); }

    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier*, dvrNotifyFlag) override
    {
        dvrTime const now = m_view.getExactTime();
        std::lock_guard const lock(m_lock);
        m_times.push_back(now.toMilliSeconds());
    }
    std::vector<std::int64_t> take()
    {
        std::lock_guard const lock(m_lock);
        std::vector<std::int64_t> times;
        times.swap(m_times);
        return times;
    }

private:
    dvrView& m_view;
    std::mutex m_lock;
    std::vector<std::int64_t> m_times; // guarded by m_lock
};

std::vector<dvr::StoreRow> videoRows(std::filesystem::path const& root, std::filesystem::path const& index)
{
    std::vector<dvr::StoreRow> rows = dvr::StoreCheck(root, index).readRows().value_or(std::vector<dvr::StoreRow>());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](dvr::StoreRow const& row) { return row.codec != "H264"; }),
               rows.end());
    std::sort(rows.begin(), rows.end(),
              [](dvr::StoreRow const& a, dvr::StoreRow const& b) { return a.timeMs < b.timeMs; });
    return rows;
}

dvrTime at(std::int64_t ms)
{
    return dvrTime::convertMillis(ms);
}

} // namespace

SUITE(DaemonPlayback)
{
    TEST(AViewPlaysWhatTheDaemonRecordedFromAFolder)
    {
        dvr::testing::LocalRtspSource source("digest", 0, "demo", "demo");
        if (!source.missing().empty()) {
            std::printf("Daemon playback test skipped: %s\n", source.missing().c_str());
            return;
        }
        REQUIRE CHECK(source.port() > 0);

        dvr::e2e::DaemonHome home;
        std::filesystem::path const captureRoot = home.captureRoot();
        std::filesystem::path const index = home.index();
        REQUIRE CHECK(home.writeSettings(dvr::e2e::recordingSpaceLines() +
                                         dvr::e2e::localRtspCameraLines({.id = "c0000000-0000-4000-8000-000000000041",
                                                                         .port = source.port(),
                                                                         .user = "demo",
                                                                         .password = "demo"})));
        // Two runs of at least 4 s of video each; the second starts at least 3 s after the first ended.
        auto record = [&](std::size_t rows) {
            DaemonProcess daemon(home.arguments(), home.options());
            REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), startedLine, 120s));
            auto const deadline = std::chrono::steady_clock::now() + 90s;
            while (videoRows(captureRoot, index).size() < rows && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(500ms);
            daemon.signal(SIGTERM);
            CHECK_EQUAL(1, daemon.wait(120s).value_or(-1));
        };
        record(60);
        std::vector<dvr::StoreRow> const firstRun = videoRows(captureRoot, index);
        REQUIRE CHECK(firstRun.size() >= 60u);
        std::int64_t const firstEnd = firstRun.back().timeMs;
        while (dvrTime::now().toMilliSeconds() < firstEnd + 3000)
            std::this_thread::sleep_for(100ms);
        record(firstRun.size() + 60);
        std::vector<dvr::StoreRow> const rows = videoRows(captureRoot, index);
        REQUIRE CHECK(rows.size() >= firstRun.size() + 60);
        std::int64_t const secondBegin = rows[firstRun.size()].timeMs;
        REQUIRE CHECK(secondBegin >= firstEnd + 3000);

        // The capture folder opened as a store in a folder: its index beside the partition folders.
        std::filesystem::create_symlink(index, captureRoot / "index.db");
        dvrRecordSource const store(dvr::UString(), dvr::UString::fromUTF8(captureRoot.string()));

        dvr::LoginState::SystemScope const system;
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
        {
            dvr::Installed<dvr::CoreServices, objects_fixture::SchedulerFake> const services(scheduler.owner);
            dvrSharedObject<RowsCamera> const camera(new RowsCamera(store, dvrCameraID::fromInt64(rows.front().camera),
                                                                    at(rows.front().timeMs), at(rows.back().timeMs)));
            dvrView view;
            TimeLog log(view);
            view.setPlaybackState(0);
            view.addCamera(camera);

            // A past second of the first run: the rows of its group of pictures, the key frame first, as
            // the page file's record says too.
            dvrTime const past(static_cast<std::int32_t>(firstRun.front().timeMs / 1000 + 2), 0);
            view.seekTo(past);
            REQUIRE CHECK(eventually("the group of pictures", [&] { return !camera->gopAt(past).empty(); }));
            std::vector<dvrDataIndex> const gop = camera->gopAt(past);
            CHECK((gop.front().flags & dvrDataIndex::KEY) != 0);
            CHECK(!(past < gop.back().t));
            CHECK(past - gop.back().t < dvrTime(1));
            std::vector<dvrRecordSource::FrameReader::Frame> frames;
            dvrRecordSource::FrameReader reader;
            reader.partition = gop.front().mountpoint;
            reader.file = gop.front().page;
            reader.offset = gop.front().pointer;
            reader.frames = &frames;
            dvrSharedObject<dvrDynamicBuffer<unsigned char>> const buffer(new dvrDynamicBuffer<unsigned char>);
            CHECK(store.readFrames(buffer, {reader}, nullptr));
            REQUIRE CHECK(!frames.empty());
            CHECK(frames.front().isKey());
            CHECK_EQUAL(gop.front().t.toMilliSeconds(), frames.front().captureTime().toMilliSeconds());

            // Speeds 2 and -1 at 25 frames per second: 80 ms forward and 40 ms backward per frame.
            view.setFps(25);
            log.take();
            for (int const speed : {2, -1}) {
                view.setPlaybackState(speed);
                std::vector<std::int64_t> times;
                CHECK(eventually([&] {
                    std::vector<std::int64_t> const more = log.take();
                    times.insert(times.end(), more.begin(), more.end());
                    return times.size() >= 6;
                }));
                view.setPlaybackState(0);
                // The first step may still be one of the speed before.
                for (std::size_t i = 2; i < times.size(); ++i)
                    CHECK_EQUAL(40 * speed, times[i] - times[i - 1]);
            }

            // Frame steps: forward the next frame is shown, backward the one before.
            view.setPlaybackState(0);
            view.seekTo(past);
            CHECK(eventually([&] { return camera->getTime() == past && !camera->gopAt(past).empty(); }));
            auto shownAt = [&](dvrTime const& t) { return camera->gopAt(t).back().t; };
            dvrTime const before = shownAt(past);
            view.seekNext(1);
            CHECK(eventually([&] { return view.getSession()->getSeekNext() == 0; }));
            dvrTime const next = view.getExactTime();
            CHECK(eventually([&] { return !camera->gopAt(next).empty(); }));
            auto const following =
                std::upper_bound(rows.begin(), rows.end(), before.toMilliSeconds(),
                                 [](std::int64_t ms, dvr::StoreRow const& row) { return ms < row.timeMs; });
            REQUIRE CHECK(following != rows.end());
            CHECK_EQUAL(following->timeMs, shownAt(next).toMilliSeconds());
            view.seekNext(-1);
            CHECK(eventually([&] { return view.getSession()->getSeekNext() == 0; }));
            CHECK(shownAt(view.getExactTime()) == before);

            // Played into the gap, the time jumps to the start of the second run's first second.
            log.take();
            view.seekTo(at(firstEnd - 500));
            view.setPlaybackState(1);
            dvrTime const landing(static_cast<std::int32_t>(secondBegin / 1000), 0);
            CHECK(eventually(
                "the jump over the gap", [&] { return !(view.getExactTime() < landing); }, 60s));
            std::vector<std::int64_t> const crossing = log.take();
            auto const jump = std::adjacent_find(crossing.begin(), crossing.end(),
                                                 [](std::int64_t a, std::int64_t b) { return b - a > 500; });
            REQUIRE CHECK(jump != crossing.end());
            CHECK_EQUAL(landing.toMilliSeconds(), *std::next(jump));
            CHECK(*jump < firstEnd + 3000);

            // Played to the end of the recordings, the view turns live.
            view.seekTo(at(rows.back().timeMs - 1000));
            view.setPlaybackState(2);
            CHECK(eventually(
                "live", [&] { return view.getPlaybackState() == dvrView::s_liveState; }, 60s));
            CHECK(view.getLiveMode());
            view.removeObservers(&log);
        }
    }
}
