// dvr::WebViewPlayer: the live and playback view of one browser page: its view, timeline and
// cameras, its playback control, the messages that tell the browser about them, and the record of
// the recordings it played for the user log.
#pragma once

#include "core/record_log_task.h"
#include "playback/timeline.h"
#include "runtime/area_set.h"
#include "runtime/request_handler.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"
#include "tools/time.h"

#include <json/value.h>

#include <list>
#include <memory>
#include <optional>
#include <vector>

class dvrCamera;
class dvrCamera_viewer;
class dvrView;

namespace dvr {

// The page's timeline: it draws nothing, and its width of 172800 units gives the coverage one bucket
// per second over two days.
class WebViewTimeline : public dvrTimeline {
public:
    static constexpr int s_width = 172800;
    using dvrTimeline::dvrTimeline;
    // Detached before its own part goes, so that a notice another thread is handing it never meets a
    // half-destroyed timeline.
    ~WebViewTimeline() override { detachNotifiers(); }
    void paint(bool) override {}
    int GetWidth() const override { return s_width; }
};

// Owned by the live view page and used on its page thread only; the view it makes is shared with the
// page's picture connection, which reads it through the view's own thread-safe operations. Cameras
// are those of g_core that are enabled and that the calling thread's login may see. Times in whole
// seconds since 1970 (UTC) unless told.
class WebViewPlayer {
public:
    // One camera of the page: the focus and 800 x 600 requests it holds on its playback camera (in
    // that order), the playback camera the view plays, and the camera it shows.
    struct ViewAndHandles {
        std::list<RequestHandle> handles;
        dvrSharedObject<dvrCamera_viewer> viewer;
        dvrSharedObject<dvrCamera> camera;
    };
    using Cameras = std::vector<ViewAndHandles>;

    // A live view at 25 frames per second with a timeline that follows it (scale 3); no cameras. Its
    // playback cameras rest while the view is live (dvrView::setCamerasRestWhileLive).
    WebViewPlayer();
    // Releases the cameras (with their requests) and the timeline; the view goes with its last handle.
    ~WebViewPlayer();
    WebViewPlayer(WebViewPlayer const&) = delete;
    WebViewPlayer& operator=(WebViewPlayer const&) = delete;

    dvrSharedObject<dvrView> const& view() const { return m_view; }
    WebViewTimeline& timeline() { return *m_timeline; }

    // Playback control. live shows live pictures from now on. seekTo a time after now goes live;
    // otherwise it moves the position and leaves the playback state. play goes live when the
    // position lies within 2 s of now (or is live already), else plays forward at speed 1. Steps
    // pause and jump to the next (previous) recording; a count of 0 steps once in its direction, a
    // negative count the other way. rewind and fastForward step the speed by one in their direction;
    // fastForward from live stays live, since live is the fastest state there is. togglePlayPause
    // pauses a forward or live view, otherwise plays.
    void stop();
    void stepForward(int count);
    void stepBackward(int count);
    void seekNext();
    void live();
    void seekTo(dvrTime const& time);
    void play();
    void playBackwards();
    void rewind();
    void fastForward();
    void togglePlayPause();
    std::int32_t playbackState() const;

    // Zooms the timeline in (out) by up to count steps of 0.8 scale, within 0.2 .. 4.1; the zoom
    // ratio (the span shown before over the span shown after), or -1 when the scale already lies
    // beyond the bound, which changes nothing.
    double zoomInTimeline(unsigned count);
    double zoomOutTimeline(unsigned count);

    // Cameras. addCamera(camera) adds it without looking for it among the page's. addCamera(name):
    // true when a camera of that name is on the page already; otherwise adds the first camera of that
    // name that may be shown, false when there is none. setCameras replaces the page's cameras by the
    // cameras that may be shown (every one for an empty list; otherwise each once per entry naming
    // it) in the core's order.
    void addCamera(dvrSharedObject<dvrCamera> const& camera);
    bool addCamera(UString const& name);
    bool removeCamera(UString const& name);
    void setCameras(std::vector<UString> const& names);
    void clearCameras();
    Cameras::const_iterator iteratorOfViewer(UString const& name) const;
    Cameras const& cameras() const { return m_cameras; }

    // The messages to the browser (the page sends them).
    Json::Value camerasMessage() const;
    Json::Value stateMessage(bool errors, int rtspPort) const;
    Json::Value timeMessage() const;
    // Refreshes the timeline, remembers the coverage it sends and tells the whole of it.
    Json::Value timelineMessage();
    // The coverage that changed within a day either side of the position since the last coverage
    // sent; none before the first timeline message, while the timeline keeps the coverage object it
    // had, or when nothing changed inside that window.
    std::optional<Json::Value> timelineUpdateMessage();
    static Json::Value zoomStartedMessage(double ratio);

    // The record of the recordings played, brought up to date once per tick: while playback shows
    // recordings, each camera's first and last view time; a finished record (the view went live
    // again) is answered for the caller to log, and forgotten here.
    std::optional<RecordSession> followRecordSession();
    // The record so far (the page ends), forgotten here.
    std::optional<RecordSession> takeRecordSession();

private:
    bool mayShow(dvrCamera const& camera) const;

    dvrSharedObject<dvrView> m_view;
    std::unique_ptr<WebViewTimeline> m_timeline;
    Cameras m_cameras;
    dvrSharedObject<dvrAreaSet<long> const> m_sentCoverage;
    std::optional<RecordSession> m_recordSession;
};

} // namespace dvr
