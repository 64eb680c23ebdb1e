// The "gettime" request: tells a client the time of its connection's playback view whenever it moved,
// and holds a playing view back until the client has been told.
#pragma once

#include "runtime/observer.h"
#include "runtime/shared_object.h"
#include "server/server_request.h"
#include "tools/time.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

class dvrView;

// "gettime", sent with a repeat interval. A run after the view's time moved answers "<seconds since
// 1970> <milliseconds>" and a NUL byte; a run in which it did not move sends nothing; without the
// right "c_rec" every run answers with a response of length 0. While the view plays, each move pauses the view's
// seeker, and the next run resumes it after taking the time: playback on the server goes at the pace
// at which the client collects the times. A request deleted while it holds the seeker paused resumes
// it, so that the view does not stay stopped for a client that no longer asks. The view is the
// connection's (made by the request when the connection has none yet); a request without a connection
// has no view and, with the right, sends nothing.
//
// Threads: made on the connection's receiver thread; the view's time notifications arrive on the
// thread that moves the view, runs on scheduler workers. m_lock guards the time and its mark; the
// resume mark is atomic (set by notifications, cleared by runs and the destructor); m_view is set by
// the constructor and only read afterwards.
class dvrServerRequest_gettime : public dvrServerRequest, public dvrObserver {
public:
    dvrServerRequest_gettime(dvrServerThread* connection, std::string const& text);
    ~dvrServerRequest_gettime() override;

    void process() override;

    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag) override;

    // "<whole seconds since 1970> <milliseconds 0..999>" of the time, without the NUL byte.
    static std::string formatTime(dvrTime const& time);

private:
    // The view's exact time; none without a view.
    std::optional<dvrTime> viewTime() const;
    // Whether the view plays; false without a view.
    bool viewPlays() const;
    void pauseSeeker();
    void resumeSeeker();
    void resumeIfPending();

    dvrSharedObject<dvrView> m_view;
    std::mutex m_lock;
    std::optional<dvrTime> m_time; // guarded by m_lock
    bool m_timeChanged = true;     // guarded by m_lock
    std::atomic<bool> m_resumePending{false};
};
