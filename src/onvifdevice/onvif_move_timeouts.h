// dvr::ONVIFMoveTimeouts: the stops that end continuous PTZ moves whose request named a time-out.
#pragma once

#include "text/ustring.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace dvr {

// Owned by the ONVIF device, which makes it before any request and destroys it after the last; one
// thread of its own runs the stops, made when the first stop is scheduled and joined by the
// destructor (pending stops are dropped then). At most one stop is pending per camera: a new
// schedule, or cancel, for a camera replaces its pending stop, so the memory is bounded by the
// number of cameras. schedule and cancel may be called from any thread.
class ONVIFMoveTimeouts {
public:
    using Clock = std::chrono::steady_clock;
    // Runs one stop on the timeouts' thread; the camera is named by its object name.
    using Stop = std::function<void(UString const& camera)>;

    explicit ONVIFMoveTimeouts(Stop stop) : m_stop(std::move(stop)) {}
    ~ONVIFMoveTimeouts();
    ONVIFMoveTimeouts(ONVIFMoveTimeouts const&) = delete;
    ONVIFMoveTimeouts& operator=(ONVIFMoveTimeouts const&) = delete;

    // The camera is stopped after the delay unless something else replaces the stop first.
    void schedule(UString const& camera, std::chrono::milliseconds delay);
    // Forgets the camera's pending stop, if any.
    void cancel(UString const& camera);
    // The number of pending stops.
    std::size_t pending() const;

private:
    void run();

    Stop const m_stop;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<UString, Clock::time_point> m_deadlines; // guarded by m_lock
    bool m_ending = false;                            // guarded by m_lock
    std::thread m_thread;                             // started under m_lock
};

} // namespace dvr
