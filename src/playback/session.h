// dvrSession: the playback state a view shares with its clients (time, playback state, dragging,
// pending frame jump, motion-area search).
#pragma once

#include "runtime/notifier.h"
#include "tools/time.h"

#include <atomic>
#include <cstdint>
#include <mutex>

// The playback state of one view. The playback state is a speed (frames of recorded time per frame
// of real time; 0 paused, negative backward) or liveState. A fresh session is live, not dragging,
// at the time it was made, with no jump pending and area search off.
//
// Setters change the state as one step and notify DVR_NOTIFY_PROPERTY_UPDATED (no data) after the
// lock is released, only when something changed; setAreaSearch notifies DVR_NOTIFY_VIEW_CAMERAS
// instead. The write* operations are the seek thread's in-place updates: they keep the previous
// playback state as it was.
//
// Owned through dvrSharedObject handles by its view. Any thread; one internal lock, never held while
// notifying.
class dvrSession : public dvrNotifier {
public:
    static constexpr std::int32_t liveState = 2147483647;

    dvrSession();
    ~dvrSession() override;
    dvrSession(dvrSession const&) = delete;
    dvrSession& operator=(dvrSession const&) = delete;

    dvrTime getTime() const;
    bool isDragging() const;
    std::int32_t getPlaybackState() const;
    // The state before the last setPlaybackState; liveState again after any other setter.
    std::int32_t getPreviousPlaybackState() const;
    // The playback state, but 1 while live.
    std::int32_t getSpeed() const;
    // While dragging: live when the time is not before the clock. Otherwise: the state is live.
    bool getLiveMode() const;
    // The pending frame jump: 1 forward, -1 backward, 0 none.
    std::int32_t getSeekNext() const;

    void setAreaSearch(bool on);
    bool getAreaSearch() const { return m_areaSearch.load(); }

    // While dragging the time just moves. Otherwise a time in the past, set while live, starts
    // forward playback at normal speed (state 1); a time in the future leaves live as it is.
    void setTime(dvrTime const& time);
    void setPlaybackState(std::int32_t state);
    // Asks for a jump to the next (forward true) or previous frame; a jump already pending in that
    // direction is not asked again.
    void seekNext(bool forward);
    // Releasing within about a second of the present returns to live; released in the past, live
    // turns into forward playback, and any other state stays.
    void setDragging(bool dragging);

    void writeTime(dvrTime const& time);
    // The seek thread's step: stores to only while the time is still from and the playback state
    // still state, so that a time or state set meanwhile by a caller is not overwritten. True when
    // stored.
    bool moveTime(dvrTime const& from, std::int32_t state, dvrTime const& to);
    void writeSeekNext(std::int32_t value);
    void writePlaybackState(std::int32_t state);

private:
    struct State {
        dvrTime time = dvrTime::now();
        bool dragging = false;
        std::int32_t playbackState = liveState;
        std::int32_t previousPlaybackState = liveState;
        std::int32_t seekNext = 0;
    };

    State read() const;
    // Applies change to a copy of the state (previous playback state reset to live unless
    // keepPrevious) and stores it when it differs; notifies after unlocking.
    template <typename Change> void update(Change const& change, bool keepPrevious);

    mutable std::mutex m_lock;
    State m_state; // guarded by m_lock
    std::atomic<bool> m_areaSearch{false};
};
