// Tests of the coverage and seek tasks: over an index the recording store's own writer filled, over
// a frame cache the index does not hold yet, with several record sources, without the recording
// right, and when aborted or refused by the scheduler.
#include "playback/seek_next_task.h"
#include "playback/tests/playback_fakes.h"
#include "playback/time_buffer_task.h"
#include "playback/time_lookup_context.h"
#include "playback/view.h"

#include "database/tests/database_rights_fake.h"
#include "database/time_lookup.h"
#include "objects/tests/core_services_fake.h"
#include "runtime/notify_flag.h"
#include "runtime/task_scheduler.h"
#include "store/tests/queued_frame.h"
#include "store/tests/recorded_store.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "users/global_state.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <sstream>
#include <string>

namespace {

using dvr::US;

std::string text(dvrAreaSet<long> const& set)
{
    std::ostringstream out;
    out << set;
    return out.str();
}

std::string text(dvrSharedObject<dvrAreaSet<long> const> const& set)
{
    return text(*set);
}

// A playback camera that plays the recordings of one recorded camera from one source.
class RecordedCamera final : public dvrViewCamera {
public:
    RecordedCamera(int device, int channel, dvrRecordSource source = {})
        : m_device(device), m_channel(channel), m_source(std::move(source))
    {
    }
    int getDeviceID() const override { return m_device; }
    int getChannel() const override { return m_channel; }
    dvrRecordSource getRecordSource() const override { return m_source; }
    void seekTo(dvrTime const&) override {}
    dvrTime getTime() const override { return {}; }
    dvrTime getProcessedTime() const override { return {}; }
    void notifySpeed(int) override {}
    void notifyDragging(bool) override {}
    bool isBuffering() const override { return false; }
    bool isAtBeginning() const override { return false; }
    bool isAtEnd() const override { return false; }
    std::pair<dvrTime, dvrTime> frameStepEdges(dvrTime const& t, bool) const override { return {t, t}; }
    std::int64_t getSearchArea() const override { return mask; }
    bool getAreaSearch() const override { return areaSearch; }
    void clearIndexBuffers() override {}

    bool areaSearch = false;
    std::int64_t mask = -1;

private:
    int const m_device;
    int const m_channel;
    dvrRecordSource const m_source;
};

// The core's scheduler and the recording right, switched by the test, for the object model and the
// database alike.
class RightsAndScheduler : public objects_fixture::SchedulerFake {
public:
    using SchedulerFake::SchedulerFake;
    bool hasRights(dvr::UString const& right) override { return recordingRight || right.getUTF8() != "c_rec"; }
    std::atomic<bool> recordingRight{true};
};

// An index entry of a frame of camera (3, 1) at t, lasting durationMs.
dvrDataIndex entryAt(dvrTime const& t, std::int32_t durationMs = 0, dvrCameraID camera = dvrCameraID(3, 1),
                     std::int64_t motion = -1)
{
    dvrDataIndex entry(t);
    entry.device = camera.device;
    entry.channel = camera.channel;
    entry.durationMs = durationMs;
    entry.motionMask = motion;
    return entry;
}

// Counts the reports of a task.
class Reports final : public dvrObserver {
public:
    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier*, dvrNotifyFlag flag, dvrNotifyData*) override
    {
        if (flag == DVR_NOTIFY_TASK_DONE)
            ++done;
    }
    std::atomic<int> done{0};
};

// A store with camera (3, 1) recorded at T .. T + 4 and T + 100, a view of that camera, and the
// frame cache of the local source set by the test.
struct RecordedIndex {
    RecordedIndex()
    {
        static unsigned char const payload[64] = {};
        for (long const second : {t, t + 1, t + 2, t + 3, t + 4, t + 100})
            recorded.write(store_fixture::queuedFrame(sizeof payload, dvrImageHeader::KEY,
                                                      dvrTime(static_cast<std::int32_t>(second), 0)),
                           payload);
        recorded.finish();
        recorded.install();
        view->addCamera(dvrSharedObject<dvrViewCamera>(new RecordedCamera(3, 1)));
    }
    ~RecordedIndex() { scheduler->destroy(); }

    void cache(std::vector<dvrDataIndex> const& entries)
    {
        auto* const made = new dvrFrameCache(0, 64);
        for (dvrDataIndex const& entry : entries)
            made->push(entry);
        frameCaches.set(dvrRecordSource(), dvrSharedObject<dvrFrameCache const>(made));
    }

    long const t = (static_cast<long>(std::time(nullptr)) - 7200) / 3600 * 3600;
    dvr::ScopedService<dvr::GlobalState> const globals{&dvr::GlobalState::standIn()};
    store_fixture::RecordedStore recorded;
    dvr::TaskScheduler* scheduler = new dvr::TaskScheduler(2);
    dvr::Installed<dvr::CoreServices, RightsAndScheduler> core{scheduler};
    database_fixture::DatabaseRightsFake databaseRights{[this](dvr::UString const& right) {
        return core.hasRights(right);
    }};
    dvr::IndexTimeLookups lookups;
    dvr::ScopedService<dvr::TimeLookups> const lookupsInstalled{&lookups};
    playback_fixture::FrameCachesFake frameCaches;
    dvrSharedObject<dvrView> view{new dvrView};
};

TEST_FIXTURE(RecordedIndex, CoverageOfTheStoresIndexIsItsRecordedSecondsAndTheWholeWindowIsFinal)
{
    dvr::TimeBufferTask task(t - 1000, t + 1000, 1, FORWARD, *view, dvr::VIDEO, -1);
    task.execute();
    CHECK_EQUAL(text(dvrAreaSet<long>(t, t + 5) | dvrAreaSet<long>(t + 100, t + 101)), text(task.timeBuffer()));
    CHECK_EQUAL(text(dvrAreaSet<long>(t - 1000, t + 1000)), text(task.finalArea()));
    CHECK_EQUAL(text(task.finalArea()), text(task.searchedArea()));
    CHECK_EQUAL(1u, task.contexts().size());

    // At the hour level the recordings fill their hour; the camera has no audio.
    dvr::TimeBufferTask hours(t - 1000, t + 1000, 3600, BACKWARD, *view, dvr::VIDEO, -1);
    hours.execute();
    CHECK_EQUAL(text(dvrAreaSet<long>(t, t + 3600)), text(hours.timeBuffer()));
    dvr::TimeBufferTask audio(t - 1000, t + 1000, 1, FORWARD, *view, dvr::AUDIO, -1);
    audio.execute();
    CHECK_EQUAL("()", text(audio.timeBuffer()));

    // The playback camera's own form finds the same.
    RecordedCamera const camera(3, 1);
    dvr::TimeBufferTask single(t - 1000, t + 1000, 1, FORWARD, camera, dvr::ALL, -1);
    single.execute();
    CHECK_EQUAL(text(task.timeBuffer()), text(single.timeBuffer()));

    // Without the recording right the coverage is empty, though the window was searched.
    core.recordingRight = false;
    dvr::TimeBufferTask refused(t - 1000, t + 1000, 1, FORWARD, *view, dvr::VIDEO, -1);
    refused.execute();
    CHECK_EQUAL("()", text(refused.timeBuffer()));
    CHECK_EQUAL(text(dvrAreaSet<long>(t - 1000, t + 1000)), text(refused.finalArea()));
}

TEST_FIXTURE(RecordedIndex, SeekTasksFindTheNearestRecordedSecondEitherWay)
{
    struct Case {
        char const* name;
        long start;
        TemporalDirection direction;
        long result;
    } const cases[] = {
        {"next from inside a run", t + 2, FORWARD, t + 3},
        {"next over a gap", t + 4, FORWARD, t + 100},
        {"next from before everything", t - 86400 * 30, FORWARD, t},
        {"next after the last: the start", t + 100, FORWARD, t + 100},
        {"previous over a gap", t + 100, BACKWARD, t + 4},
        {"previous from far after", t + 86400 * 30, BACKWARD, t + 100},
        {"previous before the first: the start", t, BACKWARD, t},
    };
    for (Case const& c : cases) {
        dvr::SeekNextTask task(c.start, c.direction, *view);
        task.execute();
        CHECK_CASE_EQUAL(c.name, c.result, task.getResult());
    }

    // A frame the index does not hold yet is nearer; one at the start itself never counts, nor one
    // of a camera outside the search.
    cache({entryAt(dvrTime(static_cast<std::int32_t>(t + 50), 0)), entryAt(dvrTime(static_cast<std::int32_t>(t + 4), 0)),
           entryAt(dvrTime(static_cast<std::int32_t>(t + 40), 0), 0, dvrCameraID(8, 0))});
    dvr::SeekNextTask cached(t + 4, FORWARD, *view);
    cached.execute();
    CHECK_EQUAL(t + 50, cached.getResult());
    dvr::SeekNextTask before(t + 100, BACKWARD, *view);
    before.execute();
    CHECK_EQUAL(t + 50, before.getResult());

    // Without the recording right: neither index nor cache, the start comes back.
    core.recordingRight = false;
    frameCaches.recordingRight = false;
    dvr::SeekNextTask refused(t + 2, FORWARD, *view);
    refused.execute();
    CHECK_EQUAL(t + 2, refused.getResult());
}

TEST_FIXTURE(RecordedIndex, ASourceWithoutIndexAddsNothingAndTheWholeWindowEndsFinal)
{
    // The second source is a folder without an index: it is searched by a sub-task of its own.
    view->addCamera(dvrSharedObject<dvrViewCamera>(
        new RecordedCamera(3, 1, dvrRecordSource(dvr::UString(), recorded.root + US("/missing")))));
    dvrSharedObject<dvr::TimeBufferTask> const task(new dvr::TimeBufferTask(t - 1000, t + 1000, 1, FORWARD, *view,
                                                                            dvr::VIDEO, -1));
    REQUIRE CHECK_EQUAL(2u, task->searches().size());
    Reports reports;
    task->addObserver(&reports, DVR_NOTIFY_TASK_DONE);
    REQUIRE CHECK(scheduler->pushTask(dvrSharedObject<dvr::Task>(task)));
    REQUIRE CHECK(dvr::testing::eventually("the task's end", [&] { return reports.done == 1; }));
    CHECK_EQUAL(text(dvrAreaSet<long>(t, t + 5) | dvrAreaSet<long>(t + 100, t + 101)), text(task->timeBuffer()));
    CHECK_EQUAL(text(dvrAreaSet<long>(t - 1000, t + 1000)), text(task->finalArea()));
    // Each source handed over its context.
    CHECK_EQUAL(2u, task->contexts().size());
}

TEST(AContextPushesTheSecondsOfNewCacheEntriesOnce)
{
    playback_fixture::FrameCachesFake frameCaches;
    dvrRecordSearch search;
    search.getCameras()[dvrCameraID(3, 1)] = {};
    dvrRecordSearch::SearchArea zone;
    zone.areaSearch = true;
    zone.searchArea = 0x10;
    search.getCameras()[dvrCameraID(4, 0)] = zone;
    auto* const first = new dvrFrameCache(0, 8);
    dvrSharedObject<dvrFrameCache const> const cache(first);
    frameCaches.set(dvrRecordSource(), cache);

    struct Seconds final : dvr::TimeBufferProcessor {
        void push(long second) override { pushed += (pushed.empty() ? "" : " ") + std::to_string(second); }
        std::string pushed;
    };
    dvr::TimeLookupContext context(dvrRecordSource(), search);
    REQUIRE CHECK(!context.isDetached());
    first->push(entryAt(dvrTime(100, 800), 2500));                      // 100 to 103
    first->push(entryAt(dvrTime(103, 100), 0));                         // last second pushed again
    first->push(entryAt(dvrTime(104, 0), 0, dvrCameraID(5, 0)));        // not searched
    first->push(entryAt(dvrTime(105, 0), 0, dvrCameraID(4, 0), 0x01));  // outside the zone
    first->push(entryAt(dvrTime(106, 0), 0, dvrCameraID(4, 0), 0x30));  // in the zone
    Seconds seconds;
    context.flush(seconds);
    CHECK_EQUAL("100 101 102 103 106", seconds.pushed);
    // Only new entries are visited.
    seconds.pushed.clear();
    first->push(entryAt(dvrTime(107, 0)));
    context.flush(seconds);
    CHECK_EQUAL("107", seconds.pushed);

    // The store retires the cache and publishes one that continues it: the context moves on.
    first->setVolatile(false);
    auto* const second = new dvrFrameCache(6, 8);
    second->push(entryAt(dvrTime(108, 0)));
    frameCaches.set(dvrRecordSource(), dvrSharedObject<dvrFrameCache const>(second));
    seconds.pushed.clear();
    context.flush(seconds);
    CHECK_EQUAL("108", seconds.pushed);
    CHECK(context.frameCache.operator->() == second);

    // One that starts after the position: entries were lost, the context detaches.
    second->setVolatile(false);
    auto* const third = new dvrFrameCache(20, 8);
    third->push(entryAt(dvrTime(120, 0)));
    frameCaches.set(dvrRecordSource(), dvrSharedObject<dvrFrameCache const>(third));
    seconds.pushed.clear();
    context.flush(seconds);
    CHECK(context.isDetached());
    CHECK_EQUAL("", seconds.pushed);

    // Without the recording right no cache is followed at all.
    frameCaches.recordingRight = false;
    CHECK(dvr::TimeLookupContext(dvrRecordSource(), search).isDetached());
}

// Lookups that block in addCoverage until interrupted, counting what they were asked.
class BlockingLookups final : public dvr::TimeLookups {
public:
    class Reader final : public dvr::TimeLookupReader {
    public:
        explicit Reader(BlockingLookups& owner) : m_owner(owner) {}
        void addCoverage(dvrAreaSet<long>&, long, dvrRecordSearch const&, TemporalDirection,
                         dvrAbortChecker*) override
        {
            std::unique_lock lock(m_owner.m_lock);
            ++m_owner.blocked;
            m_owner.m_changed.notify_all();
            m_owner.m_changed.wait(lock, [this] { return m_interrupted; });
        }
        void interrupt() override
        {
            std::lock_guard lock(m_owner.m_lock);
            m_interrupted = true;
            m_owner.m_changed.notify_all();
        }

    private:
        BlockingLookups& m_owner;
        bool m_interrupted = false; // guarded by the owner's lock
    };

    std::unique_ptr<dvr::TimeLookupReader> open(dvrRecordSource const&) override
    {
        return std::make_unique<Reader>(*this);
    }
    int blockedNow()
    {
        std::lock_guard lock(m_lock);
        return blocked;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int blocked = 0; // guarded by m_lock
    dvr::ScopedService<dvr::TimeLookups> const m_installed{this};
};

dvrSharedObject<dvrView> twoSourceView()
{
    dvrSharedObject<dvrView> const view(new dvrView);
    view->addCamera(dvrSharedObject<dvrViewCamera>(new RecordedCamera(3, 1)));
    view->addCamera(dvrSharedObject<dvrViewCamera>(new RecordedCamera(4, 1, dvrRecordSource(US("peer"), {}))));
    return view;
}

TEST(AbortingATwoSourceTaskAbortsItsSubTasksAndEachReportsItsEnd)
{
    auto* const scheduler = new dvr::TaskScheduler(3);
    {
        dvr::Installed<dvr::CoreServices, objects_fixture::SchedulerFake> core{scheduler};
        playback_fixture::FrameCachesFake frameCaches;
        BlockingLookups lookups;
        dvrSharedObject<dvrView> const view = twoSourceView();
        dvrSharedObject<dvr::TimeBufferTask> const task(
            new dvr::TimeBufferTask(0, 1000, 1, FORWARD, *view, dvr::VIDEO, -1));
        Reports parent;
        task->addObserver(&parent, DVR_NOTIFY_TASK_DONE);
        REQUIRE CHECK(scheduler->pushTask(dvrSharedObject<dvr::Task>(task)));
        REQUIRE CHECK(dvr::testing::eventually("both sub-tasks reading", [&] { return lookups.blockedNow() == 2; }));
        CHECK_EQUAL(0, parent.done.load());
        task->abort();
        REQUIRE CHECK(dvr::testing::eventually("the parent's end", [&] { return parent.done == 1; }));
        // Both sub-tasks had ended (and handed over their contexts) before the parent did.
        CHECK_EQUAL(2u, task->contexts().size());
        CHECK_EQUAL(1, parent.done.load());
    }
    scheduler->destroy();
}

TEST(AParentWhoseSubTasksWereAllRefusedDoesNotWait)
{
    // No scheduler: every sub-task is refused.
    dvr::Installed<dvr::CoreServices, objects_fixture::SchedulerFake> core{nullptr};
    playback_fixture::FrameCachesFake frameCaches;
    BlockingLookups lookups;
    dvrSharedObject<dvrView> const view = twoSourceView();
    dvr::TimeBufferTask task(0, 1000, 1, FORWARD, *view, dvr::VIDEO, -1);
    auto run = std::async(std::launch::async, [&task] { task.execute(); });
    bool const returned = run.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!returned)
        task.abort(); // lets the waiting run end so that the test can
    run.wait();
    CHECK(returned);
    CHECK_EQUAL("()", text(task.timeBuffer()));
    CHECK_EQUAL("()", text(task.finalArea()));
    CHECK_EQUAL(0, lookups.blockedNow());
}

} // namespace
