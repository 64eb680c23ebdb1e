// dvr::HTTPViewer: one session of the HTTP picture interface: its own playback view over the shown
// cameras, steered by its client (live, play, pause, seek, step), whose current pictures it hands out.
// Sessions live in one process-wide registry under a positive session id and belong to the owner id
// that created them.
#pragma once

#include "image/image.h"
#include "runtime/notifier.h"
#include "runtime/observer.h"
#include "runtime/request_handler.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"
#include "tools/time.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class dvrView;

namespace dvr {

// The registry hands out shared handles, so a session that the idle clean-up removes stays alive for
// whoever still uses it. A session's own thread (after start) notifies DVR_NOTIFY_CHANGED to its
// observers every interval; it is stopped and joined when the session goes. The session's other
// operations belong to one caller at a time; the view runs its own threads.
class HTTPViewer : public dvrObserver, public dvrNotifier {
public:
    struct CameraImage {
        UString name;
        dvrImage image;
    };

    // Sessions idle for longer than this many seconds go at the next clean-up.
    static constexpr std::int64_t s_idleSeconds = 900;

    // The session of sid when uid owns it (its last access becomes now); a new one, made on the
    // calling thread so its cameras follow the caller's login, when sid is not registered and create
    // is set; empty for sid <= 0, for a sid not registered without create, and for a foreign uid
    // (which logs a warning and leaves the session alone).
    static std::shared_ptr<HTTPViewer> getHTTPViewerBySID(int sid, std::int64_t uid, bool create);
    // Removes every session last looked up more than 900 seconds ago.
    static void cleanHTTPViewContainer();
    // Removes every session.
    static void emptyHTTPViewContainer();

    // A view at 25 frames per second showing every enabled camera the calling login may see.
    HTTPViewer();
    // Stops and joins the thread, releases the requests and the view.
    ~HTTPViewer() override;
    HTTPViewer(HTTPViewer const&) = delete;
    HTTPViewer& operator=(HTTPViewer const&) = delete;

    // Runs the notifying thread; false when it cannot be made (the session stays usable).
    bool start();
    // The notification period in ms; 300 or less is ignored. Takes effect within 300 ms.
    void setInterval(int milliseconds);
    int getInterval() const { return m_interval.load(); }

    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag) override;

    // The shown cameras: the enabled cameras the calling login may see, in the core's order, limited
    // to the names (or device ids) given unless the list is empty. Replaces the earlier choice.
    void setCameras(std::vector<UString> const& names);
    void setCameras(std::list<int> const& deviceIds);
    // The device ids of the shown cameras that still exist, in view order.
    std::list<int> getCameraIds() const;
    // The current picture of the shown camera of that name; false (image untouched) when none.
    bool getCameraImage(UString const& name, dvrImage& image) const;
    std::list<CameraImage> getCameraImages() const;

    void play();
    void live();
    void stop();
    void seekTo(int seconds);
    void seekNext();
    void stepForward();
    void stepBackward();

    dvrView& view() { return *m_view; }

private:
    template <typename Wanted> void chooseCameras(Wanted const& wanted);
    void run();

    std::int64_t m_ownerId = 0;
    std::int64_t m_lastAccess = 0;
    dvrTime m_lastTick;
    std::atomic<int> m_interval{10000};
    dvrSharedObject<dvrView> m_view;
    std::vector<RequestHandle> m_requests;

    std::mutex m_threadLock;
    std::condition_variable m_wake;
    bool m_stopping = false; // guarded by m_threadLock
    std::thread m_thread;
};

} // namespace dvr
