// dvrViewSeekThread: the clock of a playback view, which moves the session's time while it plays.
#pragma once

#include "runtime/login_state.h"
#include "tools/time.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class dvrSession;
class dvrView;

// One per view, made and started by the view's constructor and ended by its destructor. Each cycle
// lets the view refresh itself (synchronising its cameras to the session time outside live), then:
// idles until woken while paused by a caller, while the state is 0 with no jump pending and while
// dragging; while live writes the clock into the session time once a frame (every 16 ms without a
// frame rate); while the view buffers waits 16 ms; performs a pending frame jump (one frame step over
// every camera) and takes the request back one step; while playing advances the time by one frame
// period times the speed (with a frame rate) or by the real time elapsed times the speed, at most 1 s
// (without one), and turns forward playback at the end of every camera's recordings into live. A
// frame period is at least 1 ms, whatever frame rate a client asked for. A step is stored only when
// neither the time nor the state changed while the cycle slept: a caller's seek wins.
//
// Threads: its own thread runs the cycles under a copy of the creating thread's login; wake, setPaused
// and the destructor on any thread. Times in ms.
class dvrViewSeekThread {
public:
    // view outlives the thread: the view's destructor ends it first.
    explicit dvrViewSeekThread(dvrView& view);
    // Ends the thread and joins it.
    ~dvrViewSeekThread();
    dvrViewSeekThread(dvrViewSeekThread const&) = delete;
    dvrViewSeekThread& operator=(dvrViewSeekThread const&) = delete;

    void start();
    // Lets an idle thread run one more cycle; posts before a wait fold into one.
    void wake();
    // A paused thread idles until it is resumed; resuming wakes it.
    void setPaused(bool paused);

    // One frame step of the session time t in the direction of jump (above 0 forward) over the view's
    // cameras: the nearest far edge beyond t, or when no camera has one the furthest near edge;
    // t itself without cameras or buffered frames.
    static dvrTime frameStep(dvrView const& view, dvrTime const& t, std::int32_t jump);

private:
    void entry();
    // One cycle; see the class comment.
    void cycle();
    // Waits for a wake-up (or the end).
    void idle();
    // Sleeps ms unless the end is asked for first.
    void sleepFor(std::int64_t ms);
    bool stopping() const { return m_stop.load(); }

    dvrView& m_view;
    dvr::LoginState const m_login;

    std::mutex m_lock;
    std::condition_variable m_condition;
    bool m_posted = true;  // guarded by m_lock; the first cycle runs at once
    bool m_paused = false; // guarded by m_lock
    std::atomic<bool> m_stop{false};

    // The thread's own pacing state.
    dvrTime m_lastTick;
    std::thread m_thread;
};
