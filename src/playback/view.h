// dvrView: a playback view, which shows several playback cameras in step at one common time, speed
// and direction.
#pragma once

#include "playback/view_camera.h"
#include "runtime/notifier.h"
#include "runtime/observer.h"
#include "runtime/shared_object.h"
#include "runtime/weak_shared_object.h"
#include "tools/time.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class dvrAbortChecker;
class dvrCameraID;
class dvrRecordSearch;
class dvrSession;
class dvrViewSeekThread;

// A view keeps its playback state in its session (dvrSession), paces the session time on its seek
// thread (dvrViewSeekThread) and keeps its cameras in step: outside live, every cycle of the seek
// thread hands each camera the session time, speed and dragging state. Leaving live clears every
// camera's index buffers, so playback starts from freshly read rows.
//
// Observers hear DVR_NOTIFY_VIEW_CAMERAS when a camera was added or removed or the session's area
// search changed, DVR_NOTIFY_VIEW_TIME when the session's time moved (on the thread that moved it:
// the seek thread, or whoever seeks), and DVR_NOTIFY_DESTROYED first thing in the destructor.
//
// Made by default construction and held through dvrSharedObject<dvrView> handles by every consumer
// of playback (a protocol connection makes one on first use). Any thread; the camera list is
// replaced as a whole on every change, so readers copy its handle and walk it without a lock. Lock
// order: m_camerasMutex before a camera's own locks; no lock of the view is held while notifying.
//
// FIXME: the session is a plain record, not yet the shared entity with published contexts that
// clients mirror; the view does not yet keep buffer fillers per record source (mergeIndexBufferCache,
// record search), forward the cameras' own search changes, jump over gaps between recordings, show the
// last live picture when live ends, or check camera rights in findCamera.
class dvrView : public dvrObserver, public dvrNotifier {
public:
    using Camera = dvrSharedObject<dvrViewCamera>;
    using CameraList = std::vector<Camera>;

    // The playback state "live".
    static constexpr std::int32_t s_liveState = 2147483647;
    // The largest speed either way.
    static constexpr int s_speedLimit = 32;

    // A live view with a new session, no cameras and frame rate 0; its seek thread runs.
    dvrView();
    // Notifies DVR_NOTIFY_DESTROYED, stops observing, ends the seek thread. Does not remove the
    // cameras one by one: their handles go with the list.
    ~dvrView() override;
    dvrView(dvrView const&) = delete;
    dvrView& operator=(dvrView const&) = delete;

    // Adds a camera and seeks it to the view's time; false for an empty handle or a camera already
    // shown.
    bool addCamera(Camera const& camera);
    // Removes the camera (and any empty entry); false when nothing was removed.
    bool removeCamera(Camera const& camera);
    // Removes every camera; false when there was none.
    bool removeCameras();
    // A copy of the list handle: the cameras in the order added.
    dvrSharedObject<CameraList const> getCameras() const;
    // The first camera with that device id and channel; empty when none.
    Camera getCamera(dvrCameraID const& id) const;

    // Fills search with the streams of the cameras that read from source (every camera when source is
    // null), keyed by the camera each plays the recordings of: its video when video is set, and for a
    // camera that buffers audio its audio tracks 0 and 1 (audioTrack unset), that one track (0 or 1)
    // or none (any other value). When any camera of the whole view searches motion areas, the search
    // becomes an area search: it is reset once (unless it already holds an area entry, which keeps
    // the caller's time window), cameras without an area get no entry and no audio is added; a camera
    // whose area is the whole picture gets a plain entry, two cameras playing the same recordings
    // join their areas. A view without cameras leaves the search as it was.
    void getRecordSearch(dvrRecordSearch& search, dvrRecordSource const* source, bool video,
                         std::optional<int> audioTrack) const;
    // The record sources of the cameras, each once, in camera order.
    std::vector<dvrRecordSource> getRecordSources() const;

    // True when there is at least one camera and every camera reports it.
    bool isAtBeginning() const;
    bool isAtEnd() const;
    // True when any camera is buffering.
    bool isBuffering() const;
    // Returns once every camera's processed time equals the time it was last given, sleeping 1 ms
    // between looks; an abort checker (may be null) that says so moves on to the next camera.
    void waitForCams(dvrAbortChecker* abort) const;

    // The playback state, forwarded to the session.
    dvrSharedObject<dvrSession> getSession() const;
    std::int32_t getPlaybackState() const;
    std::int32_t getPreviousPlaybackState() const;
    // Any value is passed on as given; the seek thread reads it as a speed or as live.
    void setPlaybackState(std::int32_t state);
    std::int32_t getSpeed() const;
    bool isDragging() const;
    void grabDrag();
    void releaseDrag();
    bool getLiveMode() const;
    // Whole seconds of the playback time.
    std::time_t getTime() const;
    dvrTime getExactTime() const;
    void seekTo(dvrTime const& time);
    // 0 does nothing; otherwise asks the session to jump to the next (above 0) or previous frame and
    // wakes the seek thread.
    void seekNext(int step);
    void setAreaSearch(bool on);
    bool getAreaSearch() const;

    // The seek thread's frames per second; 0 paces by the real time elapsed.
    void setFps(unsigned fps) { m_fps.store(fps); }
    unsigned getFps() const { return m_fps.load(); }
    dvrTime getNow() const { return dvrTime::now(); }

    // A caller that must see every step of the time holds the seek thread after each change.
    void pauseSeeker();
    void resumeSeeker();
    // Clamps a speed to -s_speedLimit..s_speedLimit.
    static void adjustSpeed(int& speed);

    // The process-wide main view: the one view that links to other recorders follow and report the
    // position of. Empty until one is set, and empty again once that view is gone: the main view is
    // held weakly and does not keep its view alive. Any thread.
    static dvrSharedObject<dvrView> getMainView();
    // Makes view the main view; an empty handle clears it. Any thread.
    // FIXME: the RTSP server offers the main view as its stream "main" once that server exists.
    static void setMainView(dvrSharedObject<dvrView> const& view);

    // The seek thread's start of a cycle: on leaving live clears every camera's index buffers, and
    // outside live synchronises the cameras to the session time.
    void refresh();
    // Hands every camera the time, the session's speed and its dragging state.
    void syncCameras(dvrTime const& time);

    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

private:
    mutable std::recursive_mutex m_camerasMutex; // serialises changes of the list
    dvrSharedObject<CameraList const> m_cameras{new CameraList};
    std::atomic<unsigned> m_fps{0};
    // The session time last announced with DVR_NOTIFY_VIEW_TIME, in ms since 1970.
    std::atomic<std::int64_t> m_announcedTimeMs{0};
    bool m_wasLive = true; // seek thread only
    dvrSharedObject<dvrSession> m_session;
    std::unique_ptr<dvrViewSeekThread> m_seekThread;

    // The main view; its handle carries its own lock.
    static dvrWeakSharedObject<dvrView> s_mainView;
};
