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
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string_view>
#include <vector>

class dvrAbortChecker;
class dvrCameraID;
class dvrDataIndex;
class dvrPlaybackContext;
class dvrRecordSearch;
class dvrSession;
class dvrViewSeekThread;

// A view keeps its playback state in its session (dvrSession), paces the session time on its seek
// thread (dvrViewSeekThread), keeps the frame index of each record source of its cameras filled on one
// buffer filler per source (dvrView::BufferFiller) and keeps its cameras in step: outside live, every
// cycle of the seek thread hands each camera the session time, speed and dragging state and resumes
// every filler at that time. Leaving live clears every camera's index buffers, so playback starts
// from freshly read rows.
//
// Observers hear DVR_NOTIFY_VIEW_CAMERAS when a camera was added or removed, a camera's search
// changed (dvrViewCamera::searchNotifier) or the session's area search changed, DVR_NOTIFY_VIEW_TIME when the session's
// time moved (on the thread that moved it: the seek thread, or whoever seeks), and DVR_NOTIFY_DESTROYED first thing in
// the destructor.
//
// Made by default construction and held through dvrSharedObject<dvrView> handles by every consumer
// of playback (a protocol connection makes one on first use). Any thread; the camera list is
// replaced as a whole on every change, so readers copy its handle and walk it without a lock. Lock
// order: m_camerasMutex before a camera's own locks; m_fillersMutex before a filler's locks; no lock
// of the view is held while notifying.
//
// A class derived from the view calls stopSeeking first in its destructor: the seek thread calls the
// view's virtual operations, which must not change under it while the derived part goes.
//
// The cameras' own search changes (area search, search area, the audio a camera buffers when the
// exclusive audio output moves) reach the view's observers as DVR_NOTIFY_VIEW_CAMERAS, on the thread
// that made the change. Leaving live also shows each camera's last live picture. A view whose owner
// shows the live cameras' own pictures while live lets its cameras rest meanwhile
// (setCamerasRestWhileLive): live pages of many cameras then cost no decoding per page and camera.
class dvrView : public dvrObserver, public dvrNotifier {
public:
    using Camera = dvrSharedObject<dvrViewCamera>;
    using CameraList = std::vector<Camera>;

    // The playback state "live".
    static constexpr std::int32_t s_liveState = 2147483647;
    // The largest speed either way.
    static constexpr int s_speedLimit = 32;

    class BufferFiller;

    // A live view with a new session, no cameras and frame rate 0; its seek thread runs.
    dvrView();
    // Notifies DVR_NOTIFY_DESTROYED, stops observing, ends the seek thread and then every buffer
    // filler. Does not remove the cameras one by one: their handles go with the list.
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
    // The same for a device id and channel, but empty unless the calling login may see the camera
    // (dvr::FrameReadingServices::hasCamRights for this recorder's own store).
    virtual Camera findCamera(int device, int channel) const;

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
    // Clears sources, then appends the record source of each camera, each once, in camera order.
    void getPrivateRecordSources(std::vector<dvrRecordSource>& sources) const;
    // Appends (without clearing) the distinct record sources of the cameras in ascending order of
    // their text form.
    void getRecordSources(std::vector<dvrRecordSource>& sources) const;
    std::vector<dvrRecordSource> getRecordSources() const;

    // Keeps one buffer filler per record source of the cameras: a filler whose source stays is resumed
    // with a reset (so new cameras of that source receive its index), one whose source went is
    // destroyed, and one is made, started and resumed for each new source. Called after every change
    // of the camera list.
    void updateFillers();
    // Hands the filler's index and window to every camera that reads from the filler's source. Called
    // by the filler's thread.
    void updateIndexBuffer(BufferFiller const& filler);
    // The sources of the fillers, in the order they were made.
    std::vector<dvrRecordSource> getFillerSources() const;

    // True when there is at least one camera and every camera reports it.
    bool isAtBeginning() const;
    bool isAtEnd() const;
    // True when any camera is buffering.
    virtual bool isBuffering() const;
    // Returns once every camera's processed time equals the time it was last given, sleeping 1 ms
    // between looks; an abort checker (may be null) that says so moves on to the next camera.
    void waitForCams(dvrAbortChecker* abort) const;

    // The playback state, forwarded to the session.
    dvrSharedObject<dvrSession> getSession() const;
    std::int32_t getPlaybackState() const;
    std::int32_t getPreviousPlaybackState() const;
    // Live (s_liveState) is passed on as it is; any other state is a speed, limited to
    // -s_speedLimit..s_speedLimit (adjustSpeed).
    void setPlaybackState(std::int32_t state);
    // The playback state written as text (a client's or a setting's): one whole signed decimal number
    // of 32 bits, limited as setPlaybackState limits it. None for anything else, "2147483648" and
    // other numbers beyond 32 bits included.
    static std::optional<std::int32_t> parsePlaybackState(std::string_view text);
    std::int32_t getSpeed() const;
    bool isDragging() const;
    void grabDrag();
    void releaseDrag();
    bool getLiveMode() const;
    // Whole seconds of the playback time.
    std::time_t getTime() const;
    dvrTime getExactTime() const;
    virtual void seekTo(dvrTime const& time);
    // 0 does nothing; otherwise asks the session to jump to the next (above 0) or previous frame and
    // wakes the seek thread.
    virtual void seekNext(int step);
    void setAreaSearch(bool on);
    bool getAreaSearch() const;
    // The session's master flag: only a session that is this recorder's own (not mirrored from a
    // peer) is paced by the seek thread. True without a session.
    bool isMaster() const;

    // Whether the cameras rest while the view is live: each then holds its camera's hold for live
    // (dvrViewCamera::holdWhileLive) from the moment it is added or the view goes live until the view
    // leaves live, so a consumer that shows the live cameras' own pictures in live pays for no
    // playback camera's buffering and decoding meanwhile. Off unless set; any thread.
    void setCamerasRestWhileLive(bool rest);
    bool camerasRestWhileLive() const { return m_restWhileLive.load(); }
    // The cameras that hold their hold for live now.
    std::size_t restingCameraCount() const;

    // The seek thread's frames per second; 0 paces by the real time elapsed.
    virtual void setFps(unsigned fps) { m_fps.store(fps); }
    unsigned getFps() const { return m_fps.load(); }
    virtual dvrTime getNow() const { return dvrTime::now(); }

    // Ends the seek thread and waits for it; idempotent. A derived class calls it first in its
    // destructor; the view's own destructor calls it too.
    void stopSeeking();

    // A caller that must see every step of the time holds the seek thread after each change.
    void pauseSeeker();
    void resumeSeeker();
    // Clamps a speed to -s_speedLimit..s_speedLimit.
    static void adjustSpeed(int& speed);
    // Seeks to the first recorded second of the cameras' record sources (the earliest over all of
    // them), read from their time lookups on the calling thread; nothing when none holds recordings.
    void seekToBegin();

    // The process-wide main view: the one view that links to other recorders follow and report the
    // position of. Empty until one is set, and empty again once that view is gone: the main view is
    // held weakly and does not keep its view alive. Any thread.
    static dvrSharedObject<dvrView> getMainView();
    // Makes view the main view and publishes it as the view stream "main" (dvr::ViewStreams); an
    // empty handle clears both. Any thread.
    static void setMainView(dvrSharedObject<dvrView> const& view);

    // The seek thread's start of a cycle: follows a newly published context of the session (the view
    // then observes it), on leaving live clears every camera's index buffers, and outside live
    // synchronises the cameras to the session time.
    void refresh();
    // Resumes every filler at the time and hands every camera the time, the session's speed and its
    // dragging state.
    void syncCameras(dvrTime const& time);
    // The same at the view's time, read while the fillers are told it (the seek thread's form).
    void syncCameras(std::optional<dvrTime> const& time);

    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

private:
    // Stops observing the search changes of camera (of every camera when camera is empty) among the
    // cameras of a list that is no longer the view's.
    void stopObserving(CameraList const& removed, Camera const& camera);
    // Observes the session's current context instead of the one observed so far (seek thread).
    void followContext();
    // Resumes the fillers at a time just set on the thread that set it, so a seek's rows are read
    // without waiting for the seek thread's next cycle (which resumes them again); nothing while live,
    // before the seek thread has seen playback, or while the filler list is being changed.
    void resumeFillersEarly(dvrTime const& time);
    // The holds for live of the cameras of the list that have none (taken outside the lock), while
    // the view holds them; those of cameras gone from the list are let go.
    void keepLiveHolds();
    // Lets go of the holds of cameras no longer in the list (outside the lock).
    void pruneLiveHolds();
    // Lets go of every hold for live (outside the lock) and stops holding until the next keepLiveHolds.
    void releaseLiveHolds();

    mutable std::recursive_mutex m_camerasMutex; // serialises changes of the list
    dvrSharedObject<CameraList const> m_cameras{new CameraList};
    std::atomic<unsigned> m_fps{0};
    // The session time last announced with DVR_NOTIFY_VIEW_TIME, in ms since 1970.
    std::atomic<std::int64_t> m_announcedTimeMs{0};
    // Live mode as the seek thread's last refresh found it; written by the seek thread only.
    std::atomic<bool> m_wasLive{true};
    dvrSharedObject<dvrSession> m_session;
    // The context of the session the view observes: its in-place changes (the running time, even
    // while the session has published nothing yet) reach the view from it directly. Replaced by
    // refresh once the session names another context.
    mutable std::mutex m_contextMutex;
    dvrSharedObject<dvrPlaybackContext> m_context; // guarded by m_contextMutex
    std::atomic<bool> m_contextChanged{false};
    std::unique_ptr<dvrViewSeekThread> m_seekThread;
    // Shared by syncCameras, exclusive while the list changes.
    mutable std::shared_mutex m_fillersMutex;
    // Held while a time is read and told to the fillers, by the seek thread and by a seeking caller.
    std::mutex m_resumeLock;
    std::vector<std::unique_ptr<BufferFiller>> m_fillers; // guarded by m_fillersMutex

    std::atomic<bool> m_restWhileLive{false};
    // The holds for live by camera, kept while the view is live and its cameras rest: holding is set
    // by keepLiveHolds (and for a new view, which starts live) and cleared by releaseLiveHolds, so a
    // camera added while the view leaves live keeps no hold. Taken and dropped outside the lock, since
    // taking one stops the camera's capture on the calling thread.
    std::mutex m_liveHoldsTakingLock; // serialises keepLiveHolds; taken before m_liveHoldsMutex
    mutable std::mutex m_liveHoldsMutex;
    bool m_holdingLive = true;                                      // guarded by m_liveHoldsMutex
    std::map<dvrViewCamera const*, dvr::RequestHandle> m_liveHolds; // guarded by m_liveHoldsMutex

    // The main view; its handle carries its own lock.
    static dvrWeakSharedObject<dvrView> s_mainView;
};
