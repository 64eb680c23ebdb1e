// What the playback tests share: a scripted camera, a scripted index for the views' buffer fillers and
// a scripted time lookup for the gap searches.
#pragma once

#include "objects/tests/core_services_fake.h"
#include "playback/view.h"
#include "playback/view_index.h"
#include "records/record_frame_caches.h"
#include "records/record_search.h"
#include "records/time_lookups.h"
#include "runtime/area_set.h"
#include "runtime/notifier.h"
#include "runtime/notify_flag.h"
#include "runtime/request_handler.h"
#include "runtime/service.h"
#include "runtime/task_scheduler.h"
#include "store/data_index.h"
#include "store/frame_cache.h"
#include "tools/time.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace playback_fixture {

inline dvrTime const start(1700000000, 0);

// A camera whose recordings are a sorted list of frame times; everything the view tells it is kept.
class ScriptedCamera : public dvrViewCamera {
public:
    ScriptedCamera(int device, std::vector<dvrTime> frames, dvrRecordSource source = {})
        : m_device(device), m_frames(std::move(frames)), m_source(std::move(source))
    {
    }

    int getDeviceID() const override { return m_device; }
    int getChannel() const override { return 0; }
    dvrRecordSource getRecordSource() const override { return m_source; }
    void seekTo(dvrTime const& time) override
    {
        std::lock_guard const lock(m_lock);
        m_time = time;
        ++seeks;
    }
    dvrTime getTime() const override
    {
        std::lock_guard const lock(m_lock);
        return m_time;
    }
    dvrTime getProcessedTime() const override
    {
        std::lock_guard const lock(m_lock);
        return m_processed;
    }
    void setProcessedTime(dvrTime const& time)
    {
        std::lock_guard const lock(m_lock);
        m_processed = time;
    }
    void notifySpeed(int value) override { speed = value; }
    void notifyDragging(bool value) override { dragging = value; }
    bool isBuffering() const override { return false; }
    bool isAtBeginning() const override { return atBeginning; }
    bool isAtEnd() const override { return atEnd; }
    std::pair<dvrTime, dvrTime> frameStepEdges(dvrTime const& t, bool forward) const override
    {
        if (forward) {
            auto next = std::upper_bound(m_frames.begin(), m_frames.end(), t);
            if (next == m_frames.end())
                return {t, t};
            auto const after = std::next(next);
            return {*next, after == m_frames.end() ? t : *after - dvrTime(0, 1)};
        }
        auto shown = std::upper_bound(m_frames.begin(), m_frames.end(), t);
        if (shown == m_frames.begin())
            return {t, t};
        --shown;
        if (shown == m_frames.begin())
            return {*shown - dvrTime(0, 1), t};
        return {*shown - dvrTime(0, 1), *std::prev(shown)};
    }
    std::int64_t getSearchArea() const override { return 0; }
    bool getAreaSearch() const override { return false; }
    void clearIndexBuffers() override { ++clears; }
    void showLivePicture() override { ++livePictures; }
    // A camera made restable hands out holds for live, as a playback camera's capture stop requests.
    dvr::RequestHandle holdWhileLive() override { return restable ? m_holds.request(nullptr) : dvr::RequestHandle(); }
    // Holds for live alive now.
    unsigned holds() const { return m_holds.size(); }
    dvrNotifier* searchNotifier() override { return &m_searchChanges; }
    // As a playback camera does when its area search or buffered audio changes.
    void changeSearch() { m_searchChanges.notify(DVR_NOTIFY_VIEW_CAMERAS); }
    void mergeIndexBufferCache(std::shared_ptr<std::set<dvrDataIndex> const> const& rows, dvrTime const& from,
                               dvrTime const& to) override
    {
        std::lock_guard const lock(m_lock);
        m_merged = rows;
        m_mergedFrom = from;
        m_mergedTo = to;
        ++merges;
    }
    // The window of the last index merged, in ms; (0, 0) before any.
    std::pair<std::int64_t, std::int64_t> mergedWindow() const
    {
        std::lock_guard const lock(m_lock);
        return {m_mergedFrom.toMilliSeconds(), m_mergedTo.toMilliSeconds()};
    }
    std::shared_ptr<std::set<dvrDataIndex> const> mergedRows() const
    {
        std::lock_guard const lock(m_lock);
        return m_merged;
    }

    std::atomic<int> speed{0};
    std::atomic<bool> dragging{false};
    std::atomic<bool> atBeginning{false};
    std::atomic<bool> atEnd{false};
    std::atomic<int> clears{0};
    std::atomic<int> livePictures{0};
    std::atomic<int> seeks{0};
    std::atomic<int> merges{0};
    std::atomic<bool> restable{false};

private:
    int const m_device;
    std::vector<dvrTime> const m_frames;
    dvrRecordSource const m_source;
    mutable std::mutex m_lock;
    dvrTime m_time;
    dvrTime m_processed;
    std::shared_ptr<std::set<dvrDataIndex> const> m_merged;
    dvrTime m_mergedFrom;
    dvrTime m_mergedTo;
    dvrNotifier m_searchChanges;
    dvr::RequestHandler<int> m_holds;
};

inline dvrSharedObject<ScriptedCamera> camera(int device, std::vector<dvrTime> frames = {}, dvrRecordSource source = {})
{
    return dvrSharedObject<ScriptedCamera>(new ScriptedCamera(device, std::move(frames), std::move(source)));
}

// An index whose every source holds one frame row per second of recorded, for camera (1, 0). It keeps
// each query's window and counts the connections opened; while held, a query waits until it is
// interrupted (or released). Its connections say they may be kept once reusable is set.
class ScriptedIndex final : public dvr::ViewIndex {
public:
    class Query final : public Connection {
    public:
        explicit Query(ScriptedIndex& owner) : m_owner(owner) {}
        bool reusable() const override { return m_owner.m_reusable.load(); }
        dvr::ViewIndex::Status readRows(dvrRecordSearch const& search, std::set<dvrDataIndex>& rows) override
        {
            std::unique_lock lock(m_owner.m_lock);
            m_owner.m_queries.emplace_back(search.begin.toMilliSeconds(), search.end.toMilliSeconds());
            m_owner.m_changed.notify_all();
            m_owner.m_changed.wait(lock, [this] { return !m_owner.m_hold || m_interrupted; });
            if (m_interrupted)
                return Status::Interrupted;
            for (long second : m_owner.m_recorded) {
                dvrDataIndex row(dvrTime(static_cast<std::int32_t>(second), 0));
                row.device = 1;
                row.channel = 0;
                if (!(row.t < search.begin) && row.t < search.end)
                    rows.insert(row);
            }
            return Status::Done;
        }
        void interrupt() override
        {
            std::lock_guard const lock(m_owner.m_lock);
            m_interrupted = true;
            m_owner.m_changed.notify_all();
        }

    private:
        ScriptedIndex& m_owner;
        bool m_interrupted = false; // guarded by the owner's lock
    };

    std::unique_ptr<Connection> open(dvrRecordSource const&) override
    {
        ++m_opens;
        return std::make_unique<Query>(*this);
    }
    dvrSharedObject<dvrFrameCache const> frameCache(dvrRecordSource const&) override { return {}; }

    void setReusable(bool reusable) { m_reusable.store(reusable); }
    int opens() const { return m_opens.load(); }

    void record(std::vector<long> seconds)
    {
        std::lock_guard const lock(m_lock);
        m_recorded = std::move(seconds);
    }
    void hold(bool held)
    {
        std::lock_guard const lock(m_lock);
        m_hold = held;
        m_changed.notify_all();
    }
    // The windows queried so far, in ms.
    std::vector<std::pair<std::int64_t, std::int64_t>> queries() const
    {
        std::lock_guard const lock(m_lock);
        return m_queries;
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<long> m_recorded;                                 // guarded by m_lock
    bool m_hold = false;                                          // guarded by m_lock
    std::vector<std::pair<std::int64_t, std::int64_t>> m_queries; // guarded by m_lock
    std::atomic<bool> m_reusable{false};
    std::atomic<int> m_opens{0};
    dvr::ScopedService<dvr::ViewIndex> const m_installed{this};
};

// A time lookup in which the given seconds are recorded for every stream and source. Like the index's
// own, its coverage is whole buckets of the resolution's level whose start lies in the search's window.
class GapLookups final : public dvr::TimeLookups {
public:
    class Reader final : public dvr::TimeLookupReader {
    public:
        explicit Reader(GapLookups& owner) : m_owner(owner) {}
        void addCoverage(dvrAreaSet<long>& coverage, long resolution, dvrRecordSearch const& search, TemporalDirection,
                         dvrAbortChecker*) override
        {
            if (search.getCameras().empty())
                return;
            long level = 1;
            for (long const kept : dvr::timeLookupLevels)
                if (kept <= resolution)
                    level = kept;
            long const from = search.begin.secs();
            long const to = search.end.ceil();
            std::lock_guard const lock(m_owner.m_lock);
            ++m_owner.m_lookups;
            for (auto const& [begin, end] : m_owner.m_recorded.ranges())
                for (long bucket = begin / level * level; bucket < end; bucket += level)
                    if (bucket >= from && bucket < to)
                        coverage.insertArea(bucket, bucket + level);
        }
        // The nearest recorded second beyond time inside the search's window, as the index's seek.
        long seekNext(long time, dvrRecordSearch const& search, TemporalDirection direction) override
        {
            if (search.getCameras().empty())
                return time;
            long const from = search.begin.secs();
            long const to = search.end.ceil();
            std::lock_guard const lock(m_owner.m_lock);
            ++m_owner.m_lookups;
            std::vector<std::pair<long, long>> const ranges = m_owner.m_recorded.ranges();
            if (direction == FORWARD) {
                for (auto const& [begin, end] : ranges) {
                    long const first = std::max({begin, time + 1, from});
                    if (first < std::min(end, to))
                        return first;
                }
            } else {
                for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
                    long const last = std::min({range->second, time, to}) - 1;
                    if (last >= std::max(range->first, from))
                        return last;
                }
            }
            return time;
        }
        void interrupt() override {}

    private:
        GapLookups& m_owner;
    };

    explicit GapLookups(dvrAreaSet<long> const& recorded = {}) : m_recorded(recorded) {}
    void record(dvrAreaSet<long> const& recorded)
    {
        std::lock_guard const lock(m_lock);
        m_recorded = recorded;
    }
    std::unique_ptr<dvr::TimeLookupReader> open(dvrRecordSource const&) override
    {
        return std::make_unique<Reader>(*this);
    }
    int lookups() const
    {
        std::lock_guard const lock(m_lock);
        return m_lookups;
    }

private:
    mutable std::mutex m_lock;
    dvrAreaSet<long> m_recorded; // guarded by m_lock
    int m_lookups = 0;           // guarded by m_lock
    dvr::ScopedService<dvr::TimeLookups> const m_installed{this};
};

// A task scheduler of two workers behind the core's services, a time lookup (nothing recorded until
// a test records) and no frame caches, for the gap searches of playing views. The scheduler ends
// first, so no search still reads the lookup when it goes.
struct SchedulerFixture {
    ~SchedulerFixture() { owner->destroy(); }

    dvr::TaskScheduler* owner = new dvr::TaskScheduler(2);
    dvr::Installed<dvr::CoreServices, objects_fixture::SchedulerFake> services{owner};
    dvr::ScopedService<dvr::RecordFrameCaches> const frameCaches{&dvr::RecordFrameCaches::standIn()};
    GapLookups lookups;
};

} // namespace playback_fixture
