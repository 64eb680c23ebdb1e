// The timeline of a playback view: its visible range, its query window and the coverage of
// recordings that its coverage tasks report.
#include "playback/timeline.h"

#include "objects/core_services.h"
#include "playback/time_buffer_task.h"
#include "playback/view.h"
#include "records/time_lookups.h"
#include "runtime/notify_flag.h"
#include "runtime/task_scheduler.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int mediaTypes = 2; // video, audio

// Whole seconds of a time in ms, toward minus infinity and toward plus infinity.
long floorSeconds(std::int64_t ms)
{
    return static_cast<long>(ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000));
}

long ceilSeconds(std::int64_t ms)
{
    return static_cast<long>(ms >= 0 ? (ms + 999) / 1000 : -(-ms / 1000));
}

dvrAreaSet<long> const* everything()
{
    return new dvrAreaSet<long>(static_cast<long>(std::numeric_limits<std::int32_t>::min()),
                                static_cast<long>(std::numeric_limits<std::int32_t>::max()));
}

} // namespace

dvrTimeline::dvrTimeline(dvrSharedObject<dvrView> const& view, int flags) : m_flags(flags)
{
    m_timeBuffers[VideoSlot].attach(new dvrAreaSet<long>);
    m_timeBuffers[AudioSlot].attach(new dvrAreaSet<long>);
    m_timeBuffers[ReservedSlot].attach(new dvrAreaSet<long>);
    m_timeBuffers[PendingSlot].attach(everything());
    attachView(view);
    dvrTime const now = dvrTime::now();
    setBounds(now - dvrTime(1800, 0), now + dvrTime(1800, 0));
}

dvrTimeline::~dvrTimeline()
{
    detachNotifiers();
}

void dvrTimeline::refresh()
{
    // Seconds recorded after a query reach the coverage by an incremental query at most every 5 s,
    // while no forward video query runs.
    std::time_t const now = std::time(nullptr);
    if (m_lastRemoteCheck + 5 < now) {
        m_lastRemoteCheck = now;
        bool idle = false;
        {
            std::lock_guard lock(m_tasksLock);
            idle = !m_tasks[forwardSlot(VideoSlot)];
        }
        if (idle && !m_dirty && getView())
            queryTimes(true);
    }
    if (m_dirty.exchange(false))
        queryTimes(false);
    syncWithView();
}

void dvrTimeline::setBounds(dvrTime const& begin, dvrTime const& end)
{
    if (begin == m_begin && end == m_end)
        return;
    dvrTime const oldBegin = m_begin;
    dvrTime const oldEnd = m_end;
    m_begin = begin;
    m_end = end;
    std::int64_t const span = m_end.toMilliSeconds() - m_begin.toMilliSeconds();
    int const width = GetWidth();
    long const perUnit = width > 0 ? std::max<long>(1, static_cast<long>(span / 1000) / width) : 1;
    long level = dvr::timeLookupLevels.front();
    for (std::int32_t const candidate : dvr::timeLookupLevels)
        if (candidate <= perUnit)
            level = candidate;
    {
        std::lock_guard lock(m_rangeLock);
        long const marginBegin = floorSeconds(m_begin.toMilliSeconds() - span);
        long const marginEnd = ceilSeconds(m_end.toMilliSeconds() + span);
        if (marginBegin < m_queryBegin || marginEnd > m_queryEnd || level < m_queryLevel) {
            m_queryBegin = floorSeconds(m_begin.toMilliSeconds() - 2 * span);
            m_queryEnd = ceilSeconds(m_end.toMilliSeconds() + 2 * span);
            m_queryLevel = level;
            m_dirty = true;
            notify(DVR_NOTIFY_TIMELINE_BOUNDS);
        }
    }
    onBoundsChange(oldBegin, oldEnd);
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

dvrTime dvrTimeline::getTime() const
{
    dvrSharedObject<dvrView> const view = getView();
    return view ? view->getExactTime() : m_time;
}

int dvrTimeline::getSpeed() const
{
    return m_speed == dvrView::s_liveState ? 1 : m_speed;
}

dvrSharedObject<dvrView> dvrTimeline::getView() const
{
    return m_view.get();
}

void dvrTimeline::attachView(dvrSharedObject<dvrView> const& view)
{
    dvrSharedObject<dvrView> const current = getView();
    if (current == view)
        return;
    if (current)
        current->removeObserver(this, DVR_NOTIFY_VIEW_CAMERAS);
    m_view = view;
    if (view)
        view->addObserver(this, DVR_NOTIFY_VIEW_CAMERAS);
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
    if (m_time != old && (inRange(m_time) || inRange(old)) && (m_flags & FOLLOW_PLAYBACK) != 0) {
        dvrTime const shift = m_time - old;
        setBounds(m_begin + shift, m_end + shift);
    }
    m_speed = view->getPlaybackState();
}

void dvrTimeline::queryTimes(bool incremental)
{
    std::int64_t const span = m_end.toMilliSeconds() - m_begin.toMilliSeconds();
    if (!incremental)
        m_recreateAreas = true;
    long queryBegin = 0;
    long queryEnd = 0;
    long level = 1;
    {
        std::lock_guard lock(m_rangeLock);
        queryBegin = m_queryBegin;
        queryEnd = m_queryEnd;
        level = m_queryLevel;
    }
    std::lock_guard lock(m_tasksLock);
    dvrSharedObject<dvrView> const view = getView();
    for (int type = 0; type < mediaTypes; ++type) {
        std::int64_t centre = m_begin.toMilliSeconds() + span / 2;
        if (incremental) {
            std::vector<std::pair<long, long>> const covered = getTimeBuffer(type)->ranges();
            if (!covered.empty()) {
                centre = std::int64_t{covered.back().second} * 1000;
                abortTask(forwardSlot(type));
            } else {
                incremental = false;
            }
        }
        if (!incremental) {
            abortTask(forwardSlot(type));
            abortTask(backwardSlot(type));
        }
        if (!view)
            continue;
        auto const media = static_cast<dvr::MediaType>(type);
        startTask(forwardSlot(type),
                  new dvr::TimeBufferTask(floorSeconds(centre), queryEnd, level, FORWARD, *view, media, -1));
        if (!incremental)
            startTask(backwardSlot(type),
                      new dvr::TimeBufferTask(queryBegin, ceilSeconds(centre), level, BACKWARD, *view, media, -1));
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
    for (dvrSharedObject<dvr::TimeBufferTask> const& task : m_tasks)
        if (task)
            task->interrupt();
}

void dvrTimeline::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* /*data*/)
{
    if (flag == DVR_NOTIFY_CHANGED || flag == DVR_NOTIFY_TASK_DONE)
        takeReport(notifier, flag == DVR_NOTIFY_TASK_DONE);
    else if (flag == DVR_NOTIFY_VIEW_CAMERAS)
        m_dirty = true;
}

void dvrTimeline::takeReport(dvrNotifier* notifier, bool done)
{
    if (m_recreateAreas) {
        std::lock_guard lock(m_buffersLock);
        if (m_recreateAreas.exchange(false)) {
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
        if (found == m_tasks.end())
            return;
        task = *found;
        index = static_cast<std::size_t>(found - m_tasks.begin());
    }
    mergeReport(*task, static_cast<int>(index) % mediaTypes);
    if (done) {
        // The slot empties only after its coverage is merged: whoever sees no query running also sees
        // all that the queries found.
        std::lock_guard lock(m_tasksLock);
        if (m_tasks[index].operator->() == task.operator->())
            m_tasks[index] = dvrSharedObject<dvr::TimeBufferTask>();
    }
}

void dvrTimeline::mergeReport(dvr::TimeBufferTask const& task, int type)
{
    dvrSharedObject<dvrAreaSet<long> const> const coverage = task.timeBuffer();
    dvrSharedObject<dvrAreaSet<long> const> const finalArea = task.finalArea();
    dvrSharedObject<dvrAreaSet<long> const> const searched = task.searchedArea();
    dvrAreaSet<long> window;
    {
        std::lock_guard lock(m_rangeLock);
        window.insertArea(m_queryBegin, m_queryEnd);
    }
    dvrAreaSet<long> const open = window & ~*finalArea;
    dvrAreaSet<long> const pending = open & ~*searched;
    std::lock_guard lock(m_buffersLock);
    auto* const merged = new dvrAreaSet<long>(*m_timeBuffers[static_cast<std::size_t>(type)] & open);
    *merged |= *coverage;
    m_timeBuffers[static_cast<std::size_t>(type)].attach(merged);
    m_timeBuffers[ReservedSlot].attach(new dvrAreaSet<long>(*m_timeBuffers[ReservedSlot] & open));
    m_timeBuffers[PendingSlot].attach(new dvrAreaSet<long>(*m_timeBuffers[PendingSlot] & pending));
}

void dvrTimeline::abortTask(int slot)
{
    dvrSharedObject<dvr::TimeBufferTask>& task = m_tasks[static_cast<std::size_t>(slot)];
    if (task)
        task->abort();
    task = dvrSharedObject<dvr::TimeBufferTask>();
}

void dvrTimeline::startTask(int slot, dvr::TimeBufferTask* made)
{
    dvrSharedObject<dvr::TimeBufferTask> const task(made);
    m_tasks[static_cast<std::size_t>(slot)] = task;
    task->addObserver(this, DVR_NOTIFY_TASK_DONE);
    task->addObserver(this, DVR_NOTIFY_CHANGED);
    dvr::TaskScheduler* const scheduler = dvr::coreServices().taskScheduler();
    if (scheduler != nullptr && scheduler->pushTask(dvrSharedObject<dvr::Task>(task)))
        return;
    task->removeObservers(this);
    m_tasks[static_cast<std::size_t>(slot)] = dvrSharedObject<dvr::TimeBufferTask>();
}
