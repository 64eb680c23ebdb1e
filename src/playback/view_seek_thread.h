// dvrViewSeekThread: the clock of a playback view, which moves the session's time while it plays.
#pragma once

#include "runtime/login_state.h"
#include "runtime/observer.h"
#include "runtime/shared_object.h"
#include "tools/time.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class dvrSession;
class dvrView;

namespace dvr {
class SeekNextTask;
}

// One per view, made and started by the view's constructor and ended by the view (dvrView::stopSeeking)
// before anything the thread calls goes. Each cycle lets the view refresh itself (synchronising its
// cameras to the session time outside live), then:
// - idles until woken while paused by a caller, while the state is 0 with no jump pending, while
//   dragging and while the session is not master;
// - while live writes the clock into the session time once a frame (every 16 ms without a frame rate);
// - while the view buffers waits 16 ms;
// - performs a pending frame jump (one frame step over every camera) and takes the request back one
//   step;
// - while playing advances the time by one frame period times the speed (with a frame rate) or by the
//   real time elapsed times the speed, at most 1 s (without one), turns forward playback at the end of
//   every camera's recordings into live, and jumps over gaps between recordings: whenever the playing
//   second changes, a seek task (dvr::SeekNextTask on the core's scheduler, one at a time) looks for
//   the nearest recorded second from just behind it, and once its answer lies beyond the playing
//   second the time jumps there (forward to its start, backward to its last millisecond).
// A frame period is at least 1 ms, whatever frame rate a client asked for. A step is stored only when
// neither the time nor the state changed while the cycle slept: a caller's seek wins. Real time that
// seems to run backward (the wall clock set back) counts as none: pacing never waits for the clock to
// catch up again.
//
// Threads: its own thread runs the cycles under a copy of the creating thread's login; wake, setPaused,
// stop and the destructor on any other thread; receiveNotify on the scheduler worker that finished the
// gap search (under m_seekLock, which needToJump holds while it starts one). Times in ms.
class dvrViewSeekThread : public dvrObserver {
public:
    // view outlives the thread: the view ends it first.
    explicit dvrViewSeekThread(dvrView& view);
    // stop.
    ~dvrViewSeekThread() override;
    dvrViewSeekThread(dvrViewSeekThread const&) = delete;
    dvrViewSeekThread& operator=(dvrViewSeekThread const&) = delete;

    void start();
    // Ends the thread after the cycle that runs and joins it; idempotent. A gap search in flight is
    // aborted and no longer heard.
    void stop();
    // Lets an idle thread run one more cycle; posts before a wait fold into one.
    void wake();
    // A paused thread idles until it is resumed; resuming wakes it.
    void setPaused(bool paused);

    // Whether the playing second s (moving in direction d: above 0 forward, below 0 backward) must jump,
    // and where to (target): true once a finished gap search from just behind s found the nearest
    // recording beyond s. Otherwise starts a search when none that serves runs (aborting one in the
    // wrong direction or from a stale second) and returns false. Direction 0 and a view without cameras
    // return false at once.
    bool needToJump(long s, int d, dvrTime& target);
    // Whether a gap search is in flight.
    bool isSearching() const;

    // One frame step of the session time t in the direction of jump (above 0 forward) over the view's
    // cameras: the nearest far edge beyond t, or when no camera has one the furthest near edge;
    // t itself without cameras or buffered frames.
    static dvrTime frameStep(dvrView const& view, dvrTime const& t, std::int32_t jump);

    using dvrObserver::receiveNotify;
    // The end of the gap search in flight: its answer is taken; the end of any other is ignored.
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag) override;

private:
    void entry();
    // One cycle; see the class comment.
    void cycle();
    // Waits for a wake-up (or the end).
    void idle();
    // Sleeps ms unless the end is asked for first.
    void sleepFor(std::int64_t ms);
    bool stopping() const { return m_stop.load(); }
    // Real time from the last tick to now, in ms; 0 when the clock went back.
    std::int64_t sinceLastTick(dvrTime const& now) const;

    dvrView& m_view;
    dvr::LoginState const m_login;

    std::mutex m_lock;
    std::condition_variable m_condition;
    bool m_posted = true;  // guarded by m_lock; the first cycle runs at once
    bool m_paused = false; // guarded by m_lock
    std::atomic<bool> m_stop{false};

    // The gap search: the second the last search started from, its answer (the start while it runs and
    // when it found nothing), its direction and the search in flight.
    mutable std::mutex m_seekLock;
    long m_requestedSecond = 0;                    // guarded by m_seekLock
    long m_foundSecond = 0;                        // guarded by m_seekLock
    bool m_searchBackward = false;                 // guarded by m_seekLock
    dvrSharedObject<dvr::SeekNextTask> m_seekTask; // guarded by m_seekLock

    // The thread's own pacing state.
    dvrTime m_lastTick;
    long m_lastSecond = 0;
    std::mutex m_stopLock; // serialises stop
    std::thread m_thread;
};
