// The timeline of a playback view: its visible range and scale, selections, and the coverage of
// recordings that its coverage tasks report and its frame-cache contexts extend.
#include "playback/timeline.h"

#include "objects/core_services.h"
#include "playback/time_buffer_task.h"
#include "playback/view.h"
#include "records/record_search.h"
#include "records/time_lookups.h"
#include "runtime/notify_flag.h"
#include "runtime/task_scheduler.h"

#include <wx/debug.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The type number serves three uses that must agree: the value cast to dvr::MediaType, the index
// into m_timeBuffers and m_contexts, and the remainder of a task slot in takeReport.
constexpr int mediaTypes = 2; // video, audio

// Whole seconds of a time in ms, toward minus infinity and toward plus infinity.
long floorSeconds(std::int64_t ms)
{
    // Integer division cuts toward zero, so negative times need their own form: -1500 ms gives
    // -(2499 / 1000) = -2, and 1500 ms gives 1.
    return static_cast<long>(ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000));
}

long ceilSeconds(std::int64_t ms)
{
    // The mirror case: 1500 ms gives 2499 / 1000 = 2, and -1500 ms gives -1.
    return static_cast<long>(ms >= 0 ? (ms + 999) / 1000 : -(-ms / 1000));
}

// Spans the whole 32-bit range of seconds. The caller owns the new set and attaches it to a
// handle.
dvrAreaSet<long> const* everything()
{
    return new dvrAreaSet<long>(static_cast<long>(std::numeric_limits<std::int32_t>::min()),
                                static_cast<long>(std::numeric_limits<std::int32_t>::max()));
}

// Seconds since 1970 of local midnight on a day.
long localMidnight(int year, int month, int day)
{
    std::tm date{};
    date.tm_year = year - 1900;
    date.tm_mon = month - 1;
    date.tm_mday = day;
    // A negative value makes mktime work out itself whether daylight saving time applies on that
    // day.
    date.tm_isdst = -1;
    return static_cast<long>(std::mktime(&date));
}

} // namespace

// The greatest scale shows 15 seconds, and each step below it multiplies the span by about 6.49:
// one step down gives about 97 seconds, two steps about 632.
float convertScaleToSeconds(float scale)
{
    wxASSERT_MSG(scale >= 0.0F && scale <= dvrTimeline::s_maxScale, "scale >= 0.0f && scale <= s_maxScale");
    return 15.0F * powf(6.4906845F, dvrTimeline::s_maxScale - scale);
}

// Collects the seconds one flush of the frame-cache contexts of one media type adds: the first
// pushed second copies the current coverage into a new set, which every context of the flush shares.
class dvrTimeline::Filler final : public dvr::TimeBufferProcessor {
public:
    // Keeps references to the caller's pointer and to the current set, so both must outlive the
    // filler.
    Filler(dvrAreaSet<long>*& fresh, dvrAreaSet<long> const& current, long begin, long end, long queryEnd)
        : m_fresh(fresh), m_current(current), m_begin(begin), m_end(end), m_queryEnd(queryEnd)
    {
    }

    void push(long second) override
    {
        // Copying waits for the first second, so a flush that finds nothing costs no copy and
        // leaves the pointer null, by which flushFrameCaches knows to keep the old set.
        if (m_fresh == nullptr)
            m_fresh = new dvrAreaSet<long>(m_current);
        m_fresh->insertArea(second, second + 1);
        // Decides only about repainting; a second outside the visible range has joined the set all
        // the same.
        if (!changed && m_begin <= second && second < m_end)
            changed = true;
        // With a query end of 100, second 100 does not count as beyond, but 101 does.
        if (!beyond && second > m_queryEnd)
            beyond = true;
    }

    bool changed = false; // a second inside the visible range
    bool beyond = false;  // a second after the query window

private:
    dvrAreaSet<long>*& m_fresh;
    dvrAreaSet<long> const& m_current;
    long const m_begin;
    long const m_end;
    long const m_queryEnd;
};

dvrTimeline::dvrTimeline(dvrSharedObject<dvrView> const& view, int flags) : m_flags(flags)
{
    m_timeBuffers[VideoSlot].attach(new dvrAreaSet<long>);
    m_timeBuffers[AudioSlot].attach(new dvrAreaSet<long>);
    m_timeBuffers[ReservedSlot].attach(new dvrAreaSet<long>);
    // All time counts as pending until reports take out the parts they have searched.
    m_timeBuffers[PendingSlot].attach(everything());
    m_selections.addObserver(this, DVR_NOTIFY_SELECTION);
    attachView(view);
    dvrTime const now = dvrTime::now();
    // Starts with one hour around the present. The new bounds also set the first query window.
    setBounds(now - dvrTime(1800, 0), now + dvrTime(1800, 0));
}

dvrTimeline::~dvrTimeline()
{
    detachNotifiers();
}

void dvrTimeline::refresh()
{
    std::time_t const now = std::time(nullptr);
    // Runs at most once in six seconds: after a check at second 100, the next is due at 106.
    if (m_lastRemoteCheck + 5 < now) {
        m_lastRemoteCheck = now;
        if (!getView())
            return;
        bool idle = false;
        {
            std::lock_guard lock(m_tasksLock);
            // An incremental query aborts the forward tasks, so one that still runs is left to
            // finish; otherwise a slow source could be restarted again and again.
            idle = !m_tasks[forwardSlot(VideoSlot)];
        }
        if (idle && hasRemoteSourceWithoutCache())
            queryTimes(true);
    }
    // Cleared before the query starts, so that a change arriving during it sets the flag again and
    // is handled by the next refresh.
    if (m_dirty.exchange(false)) {
        bool cameras = m_viewer.get().isValid();
        if (!cameras) {
            if (dvrSharedObject<dvrView> const view = getView()) {
                dvrRecordSearch search;
                view->getRecordSearch(search, nullptr, true, std::nullopt);
                cameras = !search.getCameras().empty();
            }
        }
        m_hasCameras = cameras;
        queryTimes(false);
    }
    // Comes before the flush because following playback may move the bounds, which the flush uses
    // to tell whether a new second is visible.
    syncWithView();
    flushFrameCaches();
    if (m_alert)
        setNeedRepaint(true);
}

// Looks for sources that only a repeated query can keep up to date. Those with a frame cache are
// followed by flushFrameCaches, and those without a location are passed over, as are those for
// which the view's video search names no camera.
bool dvrTimeline::hasRemoteSourceWithoutCache() const
{
    dvrSharedObject<dvrView> const view = getView();
    if (!view)
        return false;
    for (dvrRecordSource const& source : view->getRecordSources()) {
        if (source.getLocation().empty())
            continue;
        dvrSharedObject<dvrFrameCache const> cache;
        source.getFrameCache(cache);
        if (cache)
            continue;
        dvrRecordSearch search;
        view->getRecordSearch(search, &source, true, std::nullopt);
        if (!search.getCameras().empty())
            return true;
    }
    return false;
}

void dvrTimeline::validateScale(float& scale)
{
    scale = std::clamp(scale, 0.0F, s_maxScale);
}

void dvrTimeline::setScale(float scale)
{
    validateScale(scale);
    m_scale = scale;
    // Zooming keeps the playback time in the centre, not the middle of the range shown before.
    dvrTime const centre = getTime();
    float const seconds = convertScaleToSeconds(m_scale);
    // Splits the span into seconds and milliseconds: 97.36 seconds become 97 s and 360 ms.
    dvrTime const span(static_cast<std::int32_t>(seconds),
                       static_cast<std::uint16_t>(static_cast<std::int64_t>(1000.0F * seconds) % 1000));
    dvrTime const half = span / 2.0;
    setBounds(centre - half, centre + half);
}

void dvrTimeline::setBounds(dvrTime const& begin, dvrTime const& end)
{
    if (begin == m_begin && end == m_end)
        return;
    dvrTime const oldBegin = m_begin;
    dvrTime const oldEnd = m_end;
    {
        // Task reports read the bounds on their workers' threads.
        std::lock_guard lock(m_rangeLock);
        m_begin = begin;
        m_end = end;
    }
    std::int64_t const span = m_end.toMilliSeconds() - m_begin.toMilliSeconds();
    int const width = GetWidth();
    // Whole seconds per unit of width, at least 1, also while the window has no width yet. An hour
    // over a width of 800 gives 4.
    long const perUnit = width > 0 ? std::max<long>(1, static_cast<long>(span / 1000) / width) : 1;
    long level = dvr::timeLookupLevels.front();
    // The last level not above perUnit wins, so the coarsest fitting one is found only if the list
    // ascends. The first level serves when none fits.
    for (std::int32_t const candidate : dvr::timeLookupLevels)
        if (candidate <= perUnit)
            level = candidate;
    {
        std::lock_guard lock(m_rangeLock);
        long const marginBegin = floorSeconds(m_begin.toMilliSeconds() - span);
        long const marginEnd = ceilSeconds(m_end.toMilliSeconds() + span);
        // The query window reaches two spans past the visible range, and a new one is needed only
        // when less than one span is left. For 1000 to 1100 s it is 800 to 1300, so the range can
        // shift by 100 s either way without a query. Zooming to a finer level also asks for one; a
        // coarser level alone does not.
        if (marginBegin < m_queryBegin || marginEnd > m_queryEnd || level < m_queryLevel) {
            m_queryBegin = floorSeconds(m_begin.toMilliSeconds() - 2 * span);
            m_queryEnd = ceilSeconds(m_end.toMilliSeconds() + 2 * span);
            m_queryLevel = level;
            m_dirty = true;
            notify(DVR_NOTIFY_TIMELINE_BOUNDS);
        }
    }
    onBoundsChange(oldBegin, oldEnd);
    setNeedRepaint(true);
}

long dvrTimeline::getQueryBegin() const
{
    std::lock_guard lock(m_rangeLock);
    return m_queryBegin;
}

long dvrTimeline::getQueryEnd() const
{
    std::lock_guard lock(m_rangeLock);
    return m_queryEnd;
}

long dvrTimeline::getQueryLevel() const
{
    std::lock_guard lock(m_rangeLock);
    return m_queryLevel;
}

dvrTime dvrTimeline::getTime(double x) const
{
    int const width = GetWidth();
    // Guards the division below; without a width every position maps to the begin.
    if (width <= 0)
        return m_begin;
    double const span = static_cast<double>(m_end.toMilliSeconds() - m_begin.toMilliSeconds());
    // Linear over the width: with an hour shown over 800 units, x = 200 lies 900 s after the
    // begin.
    return m_begin + dvrTime::convertMillis(static_cast<std::int64_t>(span * (x / width)));
}

dvrTime dvrTimeline::getTime() const
{
    dvrSharedObject<dvrView> const view = getView();
    // Without a view, the time last read from one is given.
    return view ? view->getExactTime() : m_time;
}

void dvrTimeline::setTime(dvrTime const& time)
{
    // Both limits are computed once, in local time. The upper one stays below the end of 32-bit
    // seconds in January 2038.
    static long const firstSupported = localMidnight(2000, 1, 1);
    static long const lastSupported = localMidnight(2037, 12, 31);
    if (dvrSharedObject<dvrView> const view = getView())
        if (view->getExactTime() != time && firstSupported <= time.secs() && time.secs() <= lastSupported)
            view->seekTo(time);
    // Reads the time back from the view, so the timeline shows where the view stands even when the
    // request was out of range and no seek was made.
    syncWithView();
}

int dvrTimeline::getSpeed() const
{
    return m_speed == dvrView::s_liveState ? 1 : m_speed;
}

void dvrTimeline::setDragging(bool dragging)
{
    dvrSharedObject<dvrView> const view = getView();
    // Ignoring a repeated value keeps grabDrag and releaseDrag paired: two calls with true grab
    // once.
    if (!view || dragging == m_dragging)
        return;
    m_dragging = dragging;
    if (dragging)
        view->grabDrag();
    else
        view->releaseDrag();
}

dvrSharedObject<dvrView> dvrTimeline::getView() const
{
    return m_view.get();
}

void dvrTimeline::attachView(dvrSharedObject<dvrView> const& view, dvrSharedObject<dvrViewCamera> const& camera)
{
    dvrSharedObject<dvrView> const current = getView();
    if (current == view)
        return;
    if (current)
        current->removeObserver(this, DVR_NOTIFY_VIEW_CAMERAS);
    m_view = view;
    m_viewer = camera;
    if (view)
        view->addObserver(this, DVR_NOTIFY_VIEW_CAMERAS);
    // No query starts here; the next refresh finds the flag and runs a full one.
    m_dirty = true;
}

void dvrTimeline::detachView()
{
    if (dvrSharedObject<dvrView> const current = getView())
        current->removeObserver(this, DVR_NOTIFY_VIEW_CAMERAS);
    m_view = dvrSharedObject<dvrView>();
}

void dvrTimeline::syncWithView()
{
    dvrSharedObject<dvrView> const view = getView();
    if (!view)
        return;
    dvrTime const old = m_time;
    m_time = view->getExactTime();
    auto const inRange = [this](dvrTime const& time) { return m_begin <= time && time < m_end; };
    // Times outside the visible range, before and after, leave the bounds alone, so a range the
    // user moved elsewhere is not dragged along.
    if (m_time != old && (inRange(m_time) || inRange(old))) {
        if ((m_flags & FOLLOW_PLAYBACK) != 0) {
            // Shifting by the playback step keeps the playback position at the same place on
            // screen: a move from 1050 to 1060 turns 1000 to 1100 into 1010 to 1110.
            dvrTime const shift = m_time - old;
            setBounds(m_begin + shift, m_end + shift);
        }
        setNeedRepaint(true);
    }
    int const oldSpeed = m_speed;
    m_speed = view->getPlaybackState();
    dvrTime const now = dvrTime::now();
    // While the present is in view a repaint is due on each call, even when playback stands still.
    if (m_speed != oldSpeed || (m_begin <= now && now <= m_end))
        setNeedRepaint(true);
}

// A full query replaces the tasks of both directions, which work outward from the middle of the
// visible range so that what the user sees is found first. An incremental one restarts just the
// forward task, from the end of the coverage already known.
void dvrTimeline::queryTimes(bool incremental)
{
    std::int64_t const span = m_end.toMilliSeconds() - m_begin.toMilliSeconds();
    // Only marks the areas; takeReport resets them at the first report, so the old picture stays
    // until there is something new.
    if (!incremental)
        setRecreateAreas(true);
    long queryBegin = 0;
    long queryEnd = 0;
    long level = 1;
    {
        // The window is copied so that m_rangeLock is free again before m_tasksLock is taken.
        std::lock_guard lock(m_rangeLock);
        queryBegin = m_queryBegin;
        queryEnd = m_queryEnd;
        level = m_queryLevel;
    }
    // Held to the end, as abortTask and startTask change the slots without locking. A report from
    // a task just started waits in takeReport until all slots are set.
    std::lock_guard lock(m_tasksLock);
    dvrSharedObject<dvrViewCamera> const camera = m_viewer.get();
    dvrSharedObject<dvrView> const view = getView();
    for (int type = 0; type < mediaTypes; ++type) {
        std::int64_t centre = m_begin.toMilliSeconds() + span / 2;
        if (incremental) {
            std::vector<std::pair<long, long>> const covered = getTimeBuffer(type)->ranges();
            if (!covered.empty()) {
                // Coverage that ends at second 5000 makes the forward task search from 5000 to the
                // query end; the backward task is left alone.
                centre = std::int64_t{covered.back().second} * 1000;
                abortTask(forwardSlot(type));
            } else {
                // There is no coverage to continue from, so both directions are queried.
                incremental = false;
            }
        }
        if (!incremental) {
            // Must come before startTask, which overwrites the slot without aborting the task in
            // it.
            abortTask(forwardSlot(type));
            abortTask(backwardSlot(type));
        }
        auto const media = static_cast<dvr::MediaType>(type);
        // An attached camera takes precedence over the view's own sources.
        if (camera) {
            // The centre is rounded down here and up for the backward task: 1050.5 s gives a start
            // of 1050 and an end of 1051, so the two overlap by a second and leave no gap.
            startTask(forwardSlot(type),
                      new dvr::TimeBufferTask(floorSeconds(centre), queryEnd, level, FORWARD, *camera, media, -1));
            if (!incremental)
                startTask(backwardSlot(type), new dvr::TimeBufferTask(queryBegin, ceilSeconds(centre), level,
                                                                      BACKWARD, *camera, media, -1));
        } else if (view) {
            startTask(forwardSlot(type),
                      new dvr::TimeBufferTask(floorSeconds(centre), queryEnd, level, FORWARD, *view, media, -1));
            if (!incremental)
                startTask(backwardSlot(type),
                          new dvr::TimeBufferTask(queryBegin, ceilSeconds(centre), level, BACKWARD, *view, media, -1));
        }
    }
}

dvrSharedObject<dvrAreaSet<long> const> dvrTimeline::getTimeBuffer(int slot) const
{
    if (slot < 0 || slot >= static_cast<int>(m_timeBuffers.size()))
        return dvrSharedObject<dvrAreaSet<long> const>(new dvrAreaSet<long>);
    return m_timeBuffers[static_cast<std::size_t>(slot)];
}

bool dvrTimeline::isQuerying() const
{
    std::lock_guard lock(m_tasksLock);
    return std::any_of(m_tasks.begin(), m_tasks.end(), [](auto const& task) { return task.isValid(); });
}

void dvrTimeline::interruptQueries()
{
    std::lock_guard lock(m_tasksLock);
    // The tasks keep their slots, so their reports of what they found so far are still merged.
    for (dvrSharedObject<dvr::TimeBufferTask> const& task : m_tasks)
        if (task)
            task->interrupt();
}

void dvrTimeline::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* /*data*/)
{
    // An owner's own handling, where it overrides the two-argument form, comes first.
    receiveNotify(notifier, flag);
    // The selections are told apart by sender and return early, so none of their notices is taken
    // for a task's report.
    if (notifier == &m_selections) {
        setNeedRepaint(true);
        return;
    }
    if (flag == DVR_NOTIFY_CHANGED || flag == DVR_NOTIFY_TASK_DONE)
        takeReport(notifier, flag == DVR_NOTIFY_TASK_DONE);
    else if (flag == DVR_NOTIFY_VIEW_CAMERAS)
        m_dirty = true;
}

void dvrTimeline::takeReport(dvrNotifier* notifier, bool done)
{
    if (recreateAreas()) {
        std::lock_guard lock(m_buffersLock);
        std::lock_guard recreate(m_recreateLock);
        // Tested again under both locks, since another worker may have done the reset after the
        // first test.
        if (m_recreateAreas) {
            m_recreateAreas = false;
            m_timeBuffers[ReservedSlot].attach(new dvrAreaSet<long>);
            m_timeBuffers[PendingSlot].attach(everything());
        }
    }
    dvrSharedObject<dvr::TimeBufferTask> task;
    std::size_t index = 0;
    {
        std::lock_guard lock(m_tasksLock);
        auto const found = std::find_if(m_tasks.begin(), m_tasks.end(), [notifier](auto const& slot) {
            return slot && static_cast<dvrNotifier*>(slot.operator->()) == notifier;
        });
        // A task that was aborted or replaced has lost its slot, so its late reports end here and
        // cannot alter the newer coverage.
        if (found == m_tasks.end())
            return;
        task = *found;
        index = static_cast<std::size_t>(found - m_tasks.begin());
    }
    // The remainder gives the media type, so the forward and backward tasks of one type merge into
    // the same buffer.
    mergeReport(*task, static_cast<int>(index) % mediaTypes);
    if (done) {
        // The slot empties only after its coverage is merged: whoever sees no query running also sees
        // all that the queries found.
        std::lock_guard lock(m_tasksLock);
        // queryTimes may have put a newer task into the slot during the merge; that one must stay.
        if (m_tasks[index].operator->() == task.operator->())
            m_tasks[index] = dvrSharedObject<dvr::TimeBufferTask>();
    }
    flushFrameCaches();
    setNeedRepaint(true);
}

// Old coverage survives only where the query window is not final yet, and the task's coverage is
// then added. With window 0 to 100, final area 50 to 100, old coverage 0 to 60 and new coverage 70
// to 80, the result is 0 to 50 and 70 to 80.
void dvrTimeline::mergeReport(dvr::TimeBufferTask const& task, int type)
{
    dvrSharedObject<dvrAreaSet<long> const> const coverage = task.timeBuffer();
    dvrSharedObject<dvrAreaSet<long> const> const finalArea = task.finalArea();
    dvrSharedObject<dvrAreaSet<long> const> const searched = task.searchedArea();
    std::vector<dvr::TimeLookupContext> contexts = task.contexts();
    dvrAreaSet<long> window;
    {
        std::lock_guard lock(m_rangeLock);
        window.insertArea(m_queryBegin, m_queryEnd);
    }
    dvrAreaSet<long> const open = window & ~*finalArea;
    // Still pending is what no source has answered for: the open part without the searched area.
    dvrAreaSet<long> const pending = open & ~*searched;
    std::lock_guard lock(m_buffersLock);
    // A new set is built and attached because callers of getTimeBuffer may still hold the old one.
    auto* const merged = new dvrAreaSet<long>(*m_timeBuffers[static_cast<std::size_t>(type)] & open);
    *merged |= *coverage;
    m_timeBuffers[static_cast<std::size_t>(type)].attach(merged);
    m_timeBuffers[ReservedSlot].attach(new dvrAreaSet<long>(*m_timeBuffers[ReservedSlot] & open));
    m_timeBuffers[PendingSlot].attach(new dvrAreaSet<long>(*m_timeBuffers[PendingSlot] & pending));
    // The task's own contexts are never flushed, so these copies read the cache from its first
    // entry again and bring back cached seconds that the merge has dropped.
    m_contexts[static_cast<std::size_t>(type)] = std::move(contexts);
}

void dvrTimeline::flushFrameCaches()
{
    long queryEnd = 0;
    long begin = 0;
    long end = 0;
    {
        std::lock_guard range(m_rangeLock);
        queryEnd = m_queryEnd;
        begin = m_begin.secs();
        end = ceilSeconds(m_end.toMilliSeconds());
    }
    // When another thread holds the buffers the flush is skipped, not waited for; contexts keep
    // their positions, so a later refresh or report picks the seconds up.
    std::unique_lock lock(m_buffersLock, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    bool changed = false;
    for (std::size_t type = 0; type < m_contexts.size(); ++type) {
        // This handle keeps the current set alive while the fillers refer to it.
        dvrSharedObject<dvrAreaSet<long> const> const current = m_timeBuffers[type];
        dvrAreaSet<long> const empty;
        dvrAreaSet<long>* fresh = nullptr;
        std::vector<dvr::TimeLookupContext>& contexts = m_contexts[type];
        for (auto context = contexts.begin(); context != contexts.end();) {
            if (context->isDetached()) {
                context = contexts.erase(context);
                continue;
            }
            Filler filler(fresh, current ? *current : empty, begin, end, queryEnd);
            context->flush(filler);
            changed = changed || filler.changed;
            // A context that has passed the query end is dropped; the seconds it pushed stay in
            // the set.
            context = filler.beyond ? contexts.erase(context) : context + 1;
        }
        // Attached once per type, after all its contexts have added to the same set.
        if (fresh != nullptr)
            m_timeBuffers[type].attach(fresh);
    }
    lock.unlock();
    if (changed)
        setNeedRepaint(true);
}

// The caller holds m_tasksLock. Emptying the slot is what makes takeReport ignore anything the
// aborted task still reports.
void dvrTimeline::abortTask(int slot)
{
    dvrSharedObject<dvr::TimeBufferTask>& task = m_tasks[static_cast<std::size_t>(slot)];
    if (task)
        task->abort();
    task = dvrSharedObject<dvr::TimeBufferTask>();
}

// Takes ownership of the new task; the caller holds m_tasksLock. Slot and observers are set before
// pushTask, because a worker may report before that call returns.
void dvrTimeline::startTask(int slot, dvr::TimeBufferTask* made)
{
    dvrSharedObject<dvr::TimeBufferTask> const task(made);
    m_tasks[static_cast<std::size_t>(slot)] = task;
    task->addObserver(this, DVR_NOTIFY_TASK_DONE);
    task->addObserver(this, DVR_NOTIFY_CHANGED);
    dvr::TaskScheduler* const scheduler = dvr::coreServices().taskScheduler();
    if (scheduler != nullptr && scheduler->pushTask(dvrSharedObject<dvr::Task>(task)))
        return;
    // A refused task never reports its end, so its slot is emptied here; otherwise isQuerying
    // would stay true.
    task->removeObservers(this);
    m_tasks[static_cast<std::size_t>(slot)] = dvrSharedObject<dvr::TimeBufferTask>();
}

void dvrTimeline::setNeedRepaint(bool need)
{
    std::lock_guard lock(m_repaintLock);
    m_needRepaint = need;
}

bool dvrTimeline::needRepaint() const
{
    std::lock_guard lock(m_repaintLock);
    return m_needRepaint;
}

void dvrTimeline::setRecreateAreas(bool recreate)
{
    std::lock_guard lock(m_recreateLock);
    m_recreateAreas = recreate;
}

bool dvrTimeline::recreateAreas() const
{
    std::lock_guard lock(m_recreateLock);
    return m_recreateAreas;
}

void dvrTimeline::setGridInterval(int interval)
{
    m_gridInterval = interval;
    setNeedRepaint(true);
}

Interval dvrTimeline::getSelectedInterval() const
{
    // One lock covers index and list, so the index cannot change between the two reads.
    std::lock_guard lock(m_selectionLock);
    return m_selections.at(m_selectedInterval);
}

int dvrTimeline::getSelectedIndex() const
{
    std::lock_guard lock(m_selectionLock);
    return m_selectedInterval;
}

void dvrTimeline::setSelectedInterval(int index)
{
    std::lock_guard lock(m_selectionLock);
    m_selectedInterval = index;
}

bool dvrTimeline::hasValidSelection() const
{
    std::lock_guard lock(m_selectionLock);
    return m_selections.hasValid();
}

std::vector<Interval> dvrTimeline::getSelectedIntervals() const
{
    std::lock_guard lock(m_selectionLock);
    return m_selections.toVector();
}

void dvrTimeline::setSelectionBegin(dvrTime const& time)
{
    {
        std::lock_guard lock(m_selectionLock);
        m_selections.setBegin(m_selectedInterval, time);
    }
    // Called after the lock is released, because an observer may ask for the selection, which
    // takes m_selectionLock again. The other changes to the selection keep to the same order.
    selectionChanged();
}

void dvrTimeline::setSelectionEnd(dvrTime const& time)
{
    {
        std::lock_guard lock(m_selectionLock);
        m_selections.setEnd(m_selectedInterval, time);
    }
    selectionChanged();
}

void dvrTimeline::removeSelection()
{
    {
        std::lock_guard lock(m_selectionLock);
        m_selections.remove(m_selectedInterval);
        // The interval before the removed one becomes the selected one: index 2 turns into 1, and
        // 0 stays 0.
        if (m_selectedInterval > 0)
            --m_selectedInterval;
    }
    selectionChanged();
}

void dvrTimeline::clearSelections()
{
    {
        std::lock_guard lock(m_selectionLock);
        m_selections.removeAll();
        m_selectedInterval = 0;
    }
    selectionChanged();
}

void dvrTimeline::addSelection()
{
    {
        std::lock_guard lock(m_selectionLock);
        // The new interval starts with two default times and becomes the selected one, so the next
        // setSelectionBegin and setSelectionEnd fill it.
        m_selectedInterval = m_selections.add(dvrTime(), dvrTime());
    }
    selectionChanged();
}

void dvrTimeline::selectAll()
{
    {
        std::lock_guard lock(m_selectionLock);
        m_selections.selectAll();
    }
    selectionChanged();
}

void dvrTimeline::selectionChanged()
{
    notify(DVR_NOTIFY_CHANGED);
}
