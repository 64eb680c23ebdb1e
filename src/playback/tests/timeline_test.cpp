// Tests of what a view's timeline is built from: the record search a view fills for its cameras, and
// the coverage a timeline collects from its coverage tasks over a scripted index.
#include "playback/time_buffer_task.h"
#include "playback/timeline.h"
#include "playback/tests/playback_fakes.h"
#include "playback/view.h"
#include "records/record_search.h"
#include "records/time_lookups.h"
#include "runtime/notify_flag.h"
#include "store/frame_cache.h"

#include "objects/tests/core_services_fake.h"
#include "runtime/task_scheduler.h"
#include "testing/case_check.h"
#include "testing/eventually.h"

#include <UnitTest++/UnitTestPP.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// A playback camera with the search settings a test gives it.
class SearchCamera : public dvrViewCamera {
public:
    SearchCamera(int device, int recorded, dvrRecordSource source = {})
        : m_device(device), m_recorded(recorded), m_source(std::move(source))
    {
    }

    int getDeviceID() const override { return m_device; }
    int getChannel() const override { return 0; }
    int getRecordDeviceID() const override { return m_recorded; }
    dvrRecordSource getRecordSource() const override { return m_source; }
    bool bufferAudio() const override { return audio; }
    std::int64_t getSearchArea() const override { return mask; }
    bool getAreaSearch() const override { return areaSearch; }
    void seekTo(dvrTime const&) override {}
    dvrTime getTime() const override { return {}; }
    dvrTime getProcessedTime() const override { return {}; }
    void notifySpeed(int) override {}
    void notifyDragging(bool) override {}
    bool isBuffering() const override { return false; }
    bool isAtBeginning() const override { return false; }
    bool isAtEnd() const override { return false; }
    std::pair<dvrTime, dvrTime> frameStepEdges(dvrTime const& t, bool) const override { return {t, t}; }
    void clearIndexBuffers() override {}

    bool audio = false;
    bool areaSearch = false;
    std::int64_t mask = -1;

private:
    int const m_device;
    int const m_recorded;
    dvrRecordSource const m_source;
};

// The streams of a search as "device:channel=area" words, the area "*" for a plain entry.
std::string streamsOf(dvrRecordSearch const& search)
{
    std::ostringstream out;
    for (auto const& [id, area] : search.getCameras()) {
        out << (out.tellp() > 0 ? " " : "") << id.device << ":" << std::hex << id.channel << std::dec << "=";
        if (area.areaSearch)
            out << area.searchArea;
        else
            out << "*";
    }
    return out.str();
}

TEST(AViewFillsTheRecordSearchOfItsCameras)
{
    dvrRecordSource const remote(dvr::US("peer"), dvr::UString());
    struct Camera {
        int recorded;
        bool audio;
        bool areaSearch;
        std::int64_t mask;
        bool remote;
    };
    struct Case {
        char const* name;
        std::vector<Camera> cameras;
        std::optional<int> audioTrack;
        bool remoteSource; // the source argument: the remote source, else the local one
        std::string streams;
    } const cases[] = {
        {"two plain cameras",
         {{1, false, false, -1, false}, {2, false, false, -1, false}},
         std::nullopt,
         false,
         "1:0=* 2:0=*"},
        {"audio: both tracks", {{1, true, false, -1, false}}, std::nullopt, false, "1:0=* 1:40000000=* 1:40000100=*"},
        {"audio: track 1 only", {{1, true, false, -1, false}}, 1, false, "1:0=* 1:40000100=*"},
        {"audio: track 2 is none", {{1, true, false, -1, false}}, 2, false, "1:0=*"},
        {"area search leaves out the plain camera and all audio",
         {{1, true, true, 1, false}, {2, true, false, -1, false}},
         std::nullopt,
         false,
         "1:0=1"},
        {"a whole-picture area is a plain entry; the other camera none",
         {{1, false, true, -1, false}, {2, false, false, -1, false}},
         std::nullopt,
         false,
         "1:0=*"},
        {"two views of one recorded camera join their areas",
         {{1, false, true, 1, false}, {1, false, true, 2, false}},
         std::nullopt,
         false,
         "1:0=3"},
        {"an area camera of another source still switches area mode on",
         {{1, false, false, -1, false}, {2, false, true, 4, true}},
         std::nullopt,
         false,
         ""},
        {"a source no camera reads adds nothing", {{1, false, false, -1, false}}, std::nullopt, true, ""},
    };
    for (Case const& c : cases) {
        dvrSharedObject<dvrView> const view(new dvrView);
        int device = 100;
        for (Camera const& made : c.cameras) {
            auto* const camera = new SearchCamera(device++, made.recorded, made.remote ? remote : dvrRecordSource());
            camera->audio = made.audio;
            camera->areaSearch = made.areaSearch;
            camera->mask = made.mask;
            view->addCamera(dvrSharedObject<dvrViewCamera>(camera));
        }
        dvrRecordSearch search;
        dvrRecordSource const local;
        view->getRecordSearch(search, c.remoteSource ? &remote : &local, true, c.audioTrack);
        CHECK_CASE_EQUAL(c.name, c.streams, streamsOf(search));
    }

    // A search already holding an area entry is extended and keeps the caller's window.
    dvrSharedObject<dvrView> const view(new dvrView);
    auto* const camera = new SearchCamera(100, 1);
    camera->areaSearch = true;
    camera->mask = 4;
    view->addCamera(dvrSharedObject<dvrViewCamera>(camera));
    dvrRecordSearch search;
    search.begin = dvrTime(5, 0);
    search.getCameras()[dvrCameraID(1, 0)].areaSearch = true;
    search.getCameras()[dvrCameraID(1, 0)].searchArea = 1;
    view->getRecordSearch(search, nullptr, true, std::nullopt);
    CHECK_EQUAL("1:0=5", streamsOf(search));
    CHECK_EQUAL(5, search.begin.secs());
}

// An index in which the given seconds are recorded for every stream; each lookup adds those inside its
// search's window and counts itself.
class ScriptedLookups final : public dvr::TimeLookups {
public:
    class Reader final : public dvr::TimeLookupReader {
    public:
        explicit Reader(ScriptedLookups& owner) : m_owner(owner) {}
        void addCoverage(dvrAreaSet<long>& coverage, long, dvrRecordSearch const& search, TemporalDirection,
                         dvrAbortChecker*) override
        {
            if (search.getCameras().empty())
                return;
            std::lock_guard lock(m_owner.lock);
            ++m_owner.lookups;
            coverage |= m_owner.recorded & dvrAreaSet<long>(search.begin.secs(), search.end.secs());
        }
        void interrupt() override {}

    private:
        ScriptedLookups& m_owner;
    };

    std::unique_ptr<dvr::TimeLookupReader> open(dvrRecordSource const&) override
    {
        return std::make_unique<Reader>(*this);
    }
    void record(dvrAreaSet<long> const& seconds)
    {
        std::lock_guard lock(this->lock);
        recorded = seconds;
    }

    std::mutex lock;
    dvrAreaSet<long> recorded; // guarded by lock
    int lookups = 0;           // guarded by lock

private:
    dvr::ScopedService<dvr::TimeLookups> const m_installed{this};
};

// Two days wide in seconds, like the protocol's minute list.
class TwoDayTimeline final : public dvrTimeline {
public:
    using dvrTimeline::dvrTimeline;
    ~TwoDayTimeline() override { detachNotifiers(); }
    void paint(bool) override {}
    int GetWidth() const override { return 172800; }
};

struct TimelineFixture {
    TimelineFixture() { view->addCamera(dvrSharedObject<dvrViewCamera>(new SearchCamera(100, 1))); }
    ~TimelineFixture() { owner->destroy(); }

    // Refreshes and waits until no coverage task runs.
    bool settle(dvrTimeline& timeline, bool refresh = true)
    {
        if (refresh)
            timeline.refresh();
        return dvr::testing::eventually("the coverage tasks' end", [&] { return !timeline.isQuerying(); });
    }
    static std::string text(dvrAreaSet<long> const& set)
    {
        std::ostringstream out;
        out << set;
        return out.str();
    }
    static std::string text(dvrSharedObject<dvrAreaSet<long> const> const& set) { return text(*set); }
    int lookupCount()
    {
        std::lock_guard lock(lookups.lock);
        return lookups.lookups;
    }

    dvr::TaskScheduler* owner = new dvr::TaskScheduler(2);
    dvr::Installed<dvr::CoreServices, objects_fixture::SchedulerFake> services{owner};
    ScriptedLookups lookups;
    playback_fixture::FrameCachesFake frameCaches;
    dvrSharedObject<dvrView> view{new dvrView};
};

TEST_FIXTURE(TimelineFixture, ATimelineQueriesTwoSpansAroundItsRangeAndKeepsTheCoverageInside)
{
    long const t = 1700000000;
    TwoDayTimeline timeline(view, 0);
    // A new timeline shows now ± 30 min and queries two spans more on each side, at the finest level.
    long const now = dvrTime::now().secs();
    CHECK(std::abs(timeline.getQueryBegin() - (now - 9000)) <= 1);
    CHECK_EQUAL(1, timeline.getQueryLevel());

    long const q = 5 * 86400; // the window reaches two spans of two days beyond the range
    lookups.record(dvrAreaSet<long>(t - 600000, t - 500000) | dvrAreaSet<long>(t - 10, t + 10) |
                   dvrAreaSet<long>(t + q - 5, t + q - 1) | dvrAreaSet<long>(t + q + 5, t + q + 10));
    timeline.setBounds(dvrTime(t - 86400, 0), dvrTime(t + 86400, 0));
    CHECK_EQUAL(t - q, timeline.getQueryBegin());
    CHECK_EQUAL(t + q, timeline.getQueryEnd());
    CHECK_EQUAL(1, timeline.getQueryLevel());
    REQUIRE CHECK(settle(timeline));
    // A range crossing the centre is joined from the forward and the backward task; what lies
    // outside the window is not shown; the camera has no audio; nothing is left unsearched.
    CHECK_EQUAL(text(dvrAreaSet<long>(t - 10, t + 10) | dvrAreaSet<long>(t + q - 5, t + q - 1)),
                text(timeline.getTimeBuffer(dvrTimeline::VideoSlot)));
    CHECK_EQUAL("()", text(timeline.getTimeBuffer(dvrTimeline::AudioSlot)));
    CHECK_EQUAL("()", text(timeline.getTimeBuffer(dvrTimeline::PendingSlot)));

    // Moving by less than one span of margin keeps the window: no query.
    int const before = lookupCount();
    timeline.setBounds(dvrTime(t - 86000, 0), dvrTime(t + 86800, 0));
    REQUIRE CHECK(settle(timeline));
    CHECK_EQUAL(before, lookupCount());

    // An incremental query searches on from the end of the last covered range only: the change
    // before it is not seen, the new second after it is.
    lookups.record(dvrAreaSet<long>(t - 5, t + 5) | dvrAreaSet<long>(t + q - 2, t + q));
    timeline.queryTimes(true);
    REQUIRE CHECK(settle(timeline, false));
    CHECK_EQUAL(text(dvrAreaSet<long>(t - 10, t + 10) | dvrAreaSet<long>(t + q - 5, t + q)),
                text(timeline.getTimeBuffer(dvrTimeline::VideoSlot)));
}

TEST_FIXTURE(TimelineFixture, ACameraChangeOfTheViewQueriesInFull)
{
    long const t = 1700000000;
    TwoDayTimeline timeline(view, 0);
    timeline.setBounds(dvrTime(t - 86400, 0), dvrTime(t + 86400, 0));
    REQUIRE CHECK(settle(timeline));
    CHECK_EQUAL("()", text(timeline.getTimeBuffer(dvrTimeline::VideoSlot)));

    lookups.record(dvrAreaSet<long>(t, t + 60));
    view->addCamera(dvrSharedObject<dvrViewCamera>(new SearchCamera(101, 2)));
    REQUIRE CHECK(settle(timeline));
    CHECK_EQUAL("(1700000000 - 1700000060)", text(timeline.getTimeBuffer(dvrTimeline::VideoSlot)));

    // Without a view nothing is queried and the coverage stays.
    timeline.detachView();
    lookups.record(dvrAreaSet<long>());
    timeline.queryTimes(false);
    CHECK(!timeline.isQuerying());
    CHECK_EQUAL("(1700000000 - 1700000060)", text(timeline.getTimeBuffer(dvrTimeline::VideoSlot)));
}


// Counts the query-window and selection notices of a timeline.
class TimelineNotices final : public dvrObserver {
public:
    explicit TimelineNotices(dvrTimeline& timeline)
    {
        timeline.addObserver(this, DVR_NOTIFY_TIMELINE_BOUNDS);
        timeline.addObserver(this, DVR_NOTIFY_CHANGED);
    }
    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier*, dvrNotifyFlag flag, dvrNotifyData*) override
    {
        (flag == DVR_NOTIFY_TIMELINE_BOUNDS ? bounds : selections)++;
    }
    int bounds = 0;
    int selections = 0;
};

TEST(TheScaleSetsTheVisibleSpanAroundTheCurrentTime)
{
    struct Case {
        float scale;
        float seconds;
    } const cases[] = {{0, 172800}, {1, 26622.77F}, {2, 4101.69F}, {3, 631.93F}, {4, 97.36F}, {5, 15}};
    for (Case const& c : cases) {
        float const seconds = convertScaleToSeconds(c.scale);
        CHECK_CASE(std::to_string(c.scale), std::abs(seconds - c.seconds) <= c.seconds * 1e-4F);
    }

    // Without a view the centre is the time the timeline last saw.
    TwoDayTimeline timeline(dvrSharedObject<dvrView>(), 0);
    CHECK_CLOSE(3.0F, timeline.getScale(), 0.0F);
    dvrTime const centre = timeline.getTime();
    timeline.setScale(7);
    CHECK_CLOSE(5.0F, timeline.getScale(), 0.0F);
    CHECK(timeline.getBegin() == centre - dvrTime(7, 500));
    CHECK(timeline.getEnd() == centre + dvrTime(7, 500));
    timeline.setScale(-1);
    CHECK_CLOSE(0.0F, timeline.getScale(), 0.0F);
    CHECK_EQUAL(172800, (timeline.getEnd() - timeline.getBegin()).secs());
    float scale = 9;
    dvrTimeline::validateScale(scale);
    CHECK_CLOSE(5.0F, scale, 0.0F);
}

TEST(TheQueryWindowIsRenewedOnlyWhenTheMarginRunsShort)
{
    dvrTime const before = dvrTime::now();
    TwoDayTimeline timeline(dvrSharedObject<dvrView>(), 0);
    // A new timeline: now ± 1800 s shown, now ± 9000 s queried at level 1, a full query due.
    CHECK_EQUAL(3600, (timeline.getEnd() - timeline.getBegin()).secs());
    CHECK(before - dvrTime(1800, 0) <= timeline.getBegin());
    CHECK(std::abs(timeline.getQueryBegin() - (timeline.getBegin().secs() - 7200)) <= 1);
    CHECK(std::abs(timeline.getQueryEnd() - (timeline.getEnd().secs() + 7200)) <= 1);
    CHECK_EQUAL(1, timeline.getQueryLevel());
    CHECK(timeline.isDirty());

    TimelineNotices notices(timeline);
    long const t = 1700000000;
    timeline.setBounds(dvrTime(t - 1000, 0), dvrTime(t + 1000, 0));
    CHECK_EQUAL(1, notices.bounds);
    CHECK_EQUAL(t - 5000, timeline.getQueryBegin());
    // The same bounds again: no notice, no repaint.
    timeline.setNeedRepaint(false);
    timeline.setBounds(dvrTime(t - 1000, 0), dvrTime(t + 1000, 0));
    CHECK_EQUAL(1, notices.bounds);
    CHECK(!timeline.needRepaint());
    // Narrowed inside the window: kept. Moved so that less than a span of margin is left: renewed.
    timeline.setBounds(dvrTime(t - 500, 0), dvrTime(t + 500, 0));
    CHECK_EQUAL(1, notices.bounds);
    CHECK(timeline.needRepaint());
    timeline.setBounds(dvrTime(t + 3500, 0), dvrTime(t + 4500, 0));
    CHECK_EQUAL(2, notices.bounds);
    // A position of the width maps into the visible range.
    CHECK(timeline.getTime(86400.0) == dvrTime(static_cast<std::int32_t>(t + 4000), 0));
    CHECK_EQUAL(t + 1500, timeline.getQueryBegin());
    CHECK_EQUAL(t + 6500, timeline.getQueryEnd());
}

TEST(FollowingPlaybackShiftsTheRangeWithTheViewsTime)
{
    long const t = 1700000000;
    for (bool const follow : {true, false}) {
        dvrSharedObject<dvrView> const view(new dvrView);
        view->setPlaybackState(0);
        view->seekTo(dvrTime(t, 0));
        TwoDayTimeline timeline(view, follow ? dvrTimeline::FOLLOW_PLAYBACK : 0);
        timeline.syncWithView();
        timeline.setBounds(dvrTime(t - 100, 0), dvrTime(t + 100, 0));
        timeline.setNeedRepaint(false);
        view->seekTo(dvrTime(t + 5, 0));
        timeline.syncWithView();
        std::string const name = follow ? "following" : "standing";
        CHECK_CASE_EQUAL(name, follow ? t - 95 : t - 100, static_cast<long>(timeline.getBegin().secs()));
        CHECK_CASE_EQUAL(name, follow ? t + 105 : t + 100, static_cast<long>(timeline.getEnd().secs()));
        CHECK_CASE(name, timeline.needRepaint());
        CHECK_CASE_EQUAL(name, 0, timeline.getSpeed());
        // Moving to another time through the timeline, and dragging, reach the view.
        timeline.setTime(dvrTime(t + 50, 0));
        CHECK_CASE_EQUAL(name, t + 50, static_cast<long>(view->getTime()));
        timeline.setTime(dvrTime(100, 0)); // before the supported dates: not passed on
        CHECK_CASE_EQUAL(name, t + 50, static_cast<long>(view->getTime()));
        timeline.setDragging(true);
        CHECK_CASE(name, view->isDragging());
        timeline.setDragging(false);
        CHECK_CASE(name, !view->isDragging());
    }
    // Live reads as speed 1.
    dvrSharedObject<dvrView> const live(new dvrView);
    TwoDayTimeline timeline(live, 0);
    timeline.syncWithView();
    CHECK_EQUAL(1, timeline.getSpeed());
}

TEST(SelectionsMoveTheSelectedIndexAndAnnounceEachChange)
{
    TwoDayTimeline timeline(dvrSharedObject<dvrView>(), 0);
    TimelineNotices notices(timeline);
    CHECK(!timeline.hasValidSelection());
    timeline.setSelectionEnd(dvrTime(200, 0));
    timeline.setSelectionBegin(dvrTime(300, 0)); // the ends are put in order
    CHECK(timeline.hasValidSelection());
    CHECK_EQUAL(200, timeline.getSelectedInterval().begin().secs());
    CHECK_EQUAL(300, timeline.getSelectedInterval().end().secs());
    timeline.addSelection();
    timeline.addSelection();
    CHECK_EQUAL(2, timeline.getSelectedIndex());
    CHECK_EQUAL(3u, timeline.getSelectedIntervals().size());
    timeline.removeSelection();
    CHECK_EQUAL(1, timeline.getSelectedIndex());
    timeline.setSelectedInterval(0);
    timeline.removeSelection();
    CHECK_EQUAL(0, timeline.getSelectedIndex());
    CHECK_EQUAL(1u, timeline.getSelectedIntervals().size());
    CHECK_EQUAL(6, notices.selections);
    timeline.selectAll();
    CHECK_EQUAL(1u, timeline.getSelectedIntervals().size());
    CHECK(timeline.getSelectedInterval().begin() == dvrTime(0, 1));
    timeline.clearSelections();
    CHECK_EQUAL(1u, timeline.getSelectedIntervals().size());
    CHECK(!timeline.hasValidSelection());
    CHECK_EQUAL(8, notices.selections);
}

TEST_FIXTURE(TimelineFixture, SecondsOfTheFrameCacheJoinTheCoverageWithoutAQuery)
{
    long const t = 1700000000;
    auto* const cache = new dvrFrameCache(0, 16);
    frameCaches.set(dvrRecordSource(), dvrSharedObject<dvrFrameCache const>(cache));
    lookups.record(dvrAreaSet<long>(t, t + 10));
    TwoDayTimeline timeline(view, 0);
    timeline.setBounds(dvrTime(t - 100, 0), dvrTime(t + 100, 0));
    REQUIRE CHECK(settle(timeline));
    CHECK_EQUAL(text(dvrAreaSet<long>(t, t + 10)), text(timeline.getTimeBuffer(dvrTimeline::VideoSlot)));
    int const queried = lookupCount();

    auto const frame = [](long second) {
        dvrDataIndex entry(dvrTime(static_cast<std::int32_t>(second), 0));
        entry.device = 1;
        entry.channel = 0;
        return entry;
    };
    long const queryEnd = timeline.getQueryEnd();
    cache->push(frame(t + 20));
    cache->push(frame(queryEnd + 5));
    timeline.setNeedRepaint(false);
    timeline.refresh();
    CHECK_EQUAL(text(dvrAreaSet<long>(t, t + 10) | dvrAreaSet<long>(t + 20, t + 21) |
                     dvrAreaSet<long>(queryEnd + 5, queryEnd + 6)),
                text(timeline.getTimeBuffer(dvrTimeline::VideoSlot)));
    CHECK(timeline.needRepaint());
    CHECK_EQUAL(queried, lookupCount());
    // The context that ran past the window is gone: later frames wait for the next query.
    cache->push(frame(t + 30));
    timeline.refresh();
    CHECK_EQUAL(text(dvrAreaSet<long>(t, t + 10) | dvrAreaSet<long>(t + 20, t + 21) |
                     dvrAreaSet<long>(queryEnd + 5, queryEnd + 6)),
                text(timeline.getTimeBuffer(dvrTimeline::VideoSlot)));
}

} // namespace
