// The seek thread of a playback view: idle, live pacing, frame jumps, gap jumps and playing.
#include "playback/view_seek_thread.h"

#include "objects/core_services.h"
#include "playback/playback_context.h"
#include "playback/seek_next_task.h"
#include "playback/session.h"
#include "playback/view.h"
#include "runtime/notify_flag.h"
#include "runtime/task_scheduler.h"
#include "runtime/thread_name.h"

#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>

namespace {

// The time moved on by ms, kept between the earliest set time and the last second of 32 bits: a
// client's playback state is any speed, and a large one must not leave the range of times.
dvrTime plusMs(dvrTime const& time, std::int64_t ms)
{
    std::int64_t const latest = std::int64_t{INT32_MAX} * 1000 + 999;
    return dvrTime::convertMillis(std::clamp<std::int64_t>(time.toMilliSeconds() + ms, 1, latest));
}

// Stores to as the context's time only while the time is still from and the playback state still
// state, so that a change a caller made meanwhile is not overwritten. The property tells its
// observers when the value changes.
void moveTime(dvrPlaybackContext& context, dvrTime const& from, std::int32_t state, dvrTime const& to)
{
    if (context.m_time.getValue() == from && context.m_playbackState.getValue() == state)
        context.m_time.setValue(to);
}

} // namespace

dvrViewSeekThread::dvrViewSeekThread(dvrView& view) : m_view(view), m_login(dvr::LoginState::current())
{
}

dvrViewSeekThread::~dvrViewSeekThread()
{
    stop();
}

void dvrViewSeekThread::start()
{
    m_thread = std::thread([this] { entry(); });
}

void dvrViewSeekThread::stop()
{
    std::lock_guard const stopLock(m_stopLock);
    {
        std::lock_guard const lock(m_lock);
        m_stop.store(true);
    }
    m_condition.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    dvrSharedObject<dvr::SeekNextTask> task;
    {
        std::lock_guard const lock(m_seekLock);
        task = m_seekTask;
        m_seekTask = dvrSharedObject<dvr::SeekNextTask>();
    }
    if (task)
        task->abort();
    // Outside m_seekLock: a delivery running now waits for that lock, and detaching waits for it.
    detachNotifiers();
}

void dvrViewSeekThread::wake()
{
    {
        std::lock_guard const lock(m_lock);
        m_posted = true;
    }
    m_condition.notify_all();
}

void dvrViewSeekThread::setPaused(bool paused)
{
    {
        std::lock_guard const lock(m_lock);
        m_paused = paused;
        if (!paused)
            m_posted = true;
    }
    m_condition.notify_all();
}

bool dvrViewSeekThread::needToJump(long s, int d, dvrTime& target)
{
    // Without cameras there is nothing to search.
    if (d == 0 || m_view.getCameras()->empty())
        return false;
    std::lock_guard const lock(m_seekLock);
    bool const backward = d < 0;
    long const from = backward ? s + 1 : s - 1;
    if (backward) {
        if (m_requestedSecond >= from && m_foundSecond < s) {
            target = dvrTime(static_cast<std::int32_t>(m_foundSecond), 999);
            return true;
        }
    } else if (m_requestedSecond <= from && m_foundSecond > s) {
        target = dvrTime(static_cast<std::int32_t>(m_foundSecond), 0);
        return true;
    }
    if (m_seekTask) {
        // A search in this direction from a second not behind the one asked about will serve.
        if (m_searchBackward == backward && (backward ? m_requestedSecond >= from : m_requestedSecond <= from))
            return false;
        m_seekTask->abort();
        m_seekTask = dvrSharedObject<dvr::SeekNextTask>();
    }
    dvrSharedObject<dvr::SeekNextTask> const task(new dvr::SeekNextTask(from, backward ? BACKWARD : FORWARD, m_view));
    task->addObserver(this, DVR_NOTIFY_TASK_DONE);
    m_seekTask = task;
    m_foundSecond = from;
    m_requestedSecond = from;
    m_searchBackward = backward;
    dvr::TaskScheduler* const scheduler = dvr::coreServices().taskScheduler();
    if (scheduler == nullptr || !scheduler->pushTask(dvrSharedObject<dvr::Task>(task)))
        m_seekTask = dvrSharedObject<dvr::SeekNextTask>();
    return false;
}

bool dvrViewSeekThread::isSearching() const
{
    std::lock_guard const lock(m_seekLock);
    return static_cast<bool>(m_seekTask);
}

void dvrViewSeekThread::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag)
{
    if (flag != DVR_NOTIFY_TASK_DONE)
        return;
    std::lock_guard const lock(m_seekLock);
    if (!m_seekTask || notifier != static_cast<dvrNotifier*>(m_seekTask.operator->()))
        return;
    m_foundSecond = m_seekTask->getResult();
    m_seekTask = dvrSharedObject<dvr::SeekNextTask>();
}

void dvrViewSeekThread::entry()
{
    SetThreadName("void dvrViewSeekThread::entry()");
    dvr::LoginState::current() = m_login;
    m_lastTick = dvrTime::now();
    m_lastSecond = static_cast<long>(m_lastTick.secs());
    while (!stopping()) {
        try {
            cycle();
        } catch (std::exception const& error) {
            wxLogError("Playback view: seek cycle failed: %s", error.what());
            sleepFor(16);
        } catch (...) {
            wxLogError("Playback view: seek cycle failed");
            sleepFor(16);
        }
    }
}

void dvrViewSeekThread::idle()
{
    std::unique_lock lock(m_lock);
    m_condition.wait(lock, [this] { return m_posted || stopping(); });
    m_posted = false;
}

void dvrViewSeekThread::sleepFor(std::int64_t ms)
{
    if (ms <= 0)
        return;
    std::unique_lock lock(m_lock);
    m_condition.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping(); });
}

std::int64_t dvrViewSeekThread::sinceLastTick(dvrTime const& now) const
{
    return std::max<std::int64_t>(0, now.toMilliSeconds() - m_lastTick.toMilliSeconds());
}

dvrTime dvrViewSeekThread::frameStep(dvrView const& view, dvrTime const& t, std::int32_t jump)
{
    bool const forward = jump >= 1;
    // Further in the direction of travel.
    auto beyond = [forward](dvrTime const& a, dvrTime const& b) { return forward ? b < a : a < b; };
    dvrTime best = t;
    dvrTime far = t;
    dvrSharedObject<dvrView::CameraList const> const cameras = view.getCameras();
    for (dvrView::Camera const& camera : *cameras) {
        if (!camera)
            continue;
        auto const [nearEdge, farEdge] = camera->frameStepEdges(t, forward);
        if (beyond(nearEdge, far))
            far = nearEdge;
        if (farEdge != t && (best == t || beyond(best, farEdge)))
            best = farEdge;
    }
    return best != t ? best : far;
}

void dvrViewSeekThread::cycle()
{
    m_view.refresh();
    dvrSharedObject<dvrSession> const session = m_view.getSession();
    if (!session) {
        idle();
        return;
    }
    // The context current now; a context published during the cycle is taken up by the next one,
    // which its publication wakes.
    dvrSharedObject<dvrPlaybackContext> const context = session->getContext();
    std::int32_t const state = context->m_playbackState.getValue();
    std::int32_t const jump = context->m_seekNext.getValue();
    dvrTime const t = context->m_time.getValue();
    bool paused = false;
    {
        std::lock_guard const lock(m_lock);
        paused = m_paused;
    }

    if (paused || (jump == 0 && state == 0) || m_view.isDragging() || !m_view.isMaster()) {
        idle();
        m_lastTick = dvrTime::now();
        return;
    }

    unsigned const fps = m_view.getFps();
    if (state == dvrView::s_liveState) {
        if (fps != 0)
            sleepFor(std::max(1u, 1000 / fps) - sinceLastTick(dvrTime::now()));
        else
            sleepFor(16);
        moveTime(*context, t, state, dvrTime::now());
        m_lastTick = dvrTime::now();
        return;
    }

    if (m_view.isBuffering()) {
        sleepFor(16);
        m_lastTick = dvrTime::now();
        return;
    }

    dvrTime now = dvrTime::now();
    if (jump != 0) {
        dvrTime target;
        if (!needToJump(static_cast<long>(t.secs()), jump, target))
            target = frameStep(m_view, t, jump);
        if (target != t)
            moveTime(*context, t, state, target);
        std::int32_t const pending = context->m_seekNext.getValue();
        context->m_seekNext.setValue(jump > 0 ? pending - 1 : pending + 1);
        m_lastTick = now;
        return;
    }

    if (state > 0 && m_view.isAtEnd())
        context->m_playbackState.setValue(dvrView::s_liveState);
    std::int64_t elapsed = sinceLastTick(now);
    long const second = static_cast<long>(t.secs());
    if (second != m_lastSecond) {
        m_lastSecond = second;
        dvrTime target;
        if (needToJump(second, state, target)) {
            moveTime(*context, t, state, target);
            m_lastTick = now;
            return;
        }
    }
    if (m_view.isBuffering()) {
        sleepFor(40);
        return;
    }
    std::int64_t step = 0;
    if (fps > 0) {
        // At least 1 ms: a client may ask for any frame rate, and a period of 0 would spin.
        std::int64_t const period = std::max(1u, (fps / 2 + 1000) / fps);
        if (elapsed < period) {
            sleepFor(period - elapsed);
            now = dvrTime::now();
        }
        step = period * state;
    } else {
        if (elapsed < 20) {
            sleepFor(20 - elapsed);
            now = dvrTime::now();
            elapsed = sinceLastTick(now);
        }
        step = std::clamp<std::int64_t>(elapsed * state, -1000, 1000);
    }
    if (stopping())
        return;
    moveTime(*context, t, state, plusMs(t, step));
    m_lastTick = now;
}
