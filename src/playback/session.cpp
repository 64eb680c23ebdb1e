// The playback session of a view: its shared playback state and how each change is applied.
#include "playback/session.h"

#include "runtime/notify_flag.h"

dvrSession::dvrSession() = default;

dvrSession::~dvrSession()
{
    notify(DVR_NOTIFY_DESTROYED);
}

dvrSession::State dvrSession::read() const
{
    std::lock_guard const lock(m_lock);
    return m_state;
}

template <typename Change> void dvrSession::update(Change const& change, bool keepPrevious)
{
    bool changed = false;
    {
        std::lock_guard const lock(m_lock);
        State next = m_state;
        if (!keepPrevious)
            next.previousPlaybackState = liveState;
        if (!change(next))
            return;
        changed = next.time != m_state.time || next.dragging != m_state.dragging ||
                  next.playbackState != m_state.playbackState ||
                  next.previousPlaybackState != m_state.previousPlaybackState || next.seekNext != m_state.seekNext;
        m_state = next;
    }
    if (changed)
        notify(DVR_NOTIFY_PROPERTY_UPDATED);
}

dvrTime dvrSession::getTime() const
{
    return read().time;
}

bool dvrSession::isDragging() const
{
    return read().dragging;
}

std::int32_t dvrSession::getPlaybackState() const
{
    return read().playbackState;
}

std::int32_t dvrSession::getPreviousPlaybackState() const
{
    return read().previousPlaybackState;
}

std::int32_t dvrSession::getSpeed() const
{
    std::int32_t const state = getPlaybackState();
    return state == liveState ? 1 : state;
}

bool dvrSession::getLiveMode() const
{
    State const state = read();
    if (state.dragging)
        return state.time.toMilliSeconds() >= dvrTime::now().toMilliSeconds();
    return state.playbackState == liveState;
}

std::int32_t dvrSession::getSeekNext() const
{
    return read().seekNext;
}

void dvrSession::setAreaSearch(bool on)
{
    if (m_areaSearch.exchange(on) != on)
        notify(DVR_NOTIFY_VIEW_CAMERAS);
}

void dvrSession::setTime(dvrTime const& time)
{
    if (isDragging()) {
        writeTime(time);
        return;
    }
    update(
        [&time](State& next) {
            if (next.time == time)
                return false;
            next.time = time;
            if (time < dvrTime::now() && next.playbackState == liveState)
                next.playbackState = 1;
            return true;
        },
        false);
}

void dvrSession::setPlaybackState(std::int32_t state)
{
    update(
        [state](State& next) {
            if (next.playbackState == state)
                return false;
            next.previousPlaybackState = next.playbackState;
            next.playbackState = state;
            return true;
        },
        true);
}

void dvrSession::seekNext(bool forward)
{
    std::int32_t const value = forward ? 1 : -1;
    update(
        [value](State& next) {
            if (next.seekNext == value)
                return false;
            next.seekNext = value;
            return true;
        },
        false);
}

void dvrSession::setDragging(bool dragging)
{
    update(
        [dragging](State& next) {
            if (next.dragging == dragging)
                return false;
            next.dragging = dragging;
            if (!dragging) {
                bool const live = std::int64_t{next.time.secs()} + 1 >= dvrTime::now().secs();
                if (next.playbackState == liveState && !live)
                    next.playbackState = 1;
                else if (next.playbackState != liveState && live)
                    next.playbackState = liveState;
            }
            return true;
        },
        false);
}

void dvrSession::writeTime(dvrTime const& time)
{
    update(
        [&time](State& next) {
            next.time = time;
            return true;
        },
        true);
}

bool dvrSession::moveTime(dvrTime const& from, std::int32_t state, dvrTime const& to)
{
    bool stored = false;
    update(
        [&](State& next) {
            stored = next.time == from && next.playbackState == state;
            if (stored)
                next.time = to;
            return stored;
        },
        true);
    return stored;
}

void dvrSession::writeSeekNext(std::int32_t value)
{
    update(
        [value](State& next) {
            next.seekNext = value;
            return true;
        },
        true);
}

void dvrSession::writePlaybackState(std::int32_t state)
{
    update(
        [state](State& next) {
            next.playbackState = state;
            return true;
        },
        true);
}
