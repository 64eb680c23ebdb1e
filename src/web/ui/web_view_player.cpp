// The live and playback view of a browser page: playback control, cameras, timeline messages and
// the record of the recordings played.
#include "web/ui/web_view_player.h"

#include "cameras/playback_camera.h"
#include "core/core.h"
#include "devices/camera.h"
#include "playback/view.h"
#include "web/ui/web_view_commands.h"

#include <wx/string.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace dvr {

namespace {

// The size the page asks of each playback camera while it shows it.
constexpr int s_pictureWidth = 800;
constexpr int s_pictureHeight = 600;

} // namespace

// The view comes first because the timeline is built on it. live() comes last, when the view's
// settings and the timeline are in place, and gives the new player its position and state.
WebViewPlayer::WebViewPlayer() : m_view(new dvrView)
{
    m_view->setFps(25);
    // Live, the picture page sends the live cameras' own pictures: the playback cameras rest.
    m_view->setCamerasRestWhileLive(true);
    m_timeline = std::make_unique<WebViewTimeline>(m_view, dvrTimeline::FOLLOW_PLAYBACK);
    m_timeline->setScale(m_timeline->getScale());
    live();
}

WebViewPlayer::~WebViewPlayer()
{
    // The timeline was built on the view and is dropped first. The cameras are then taken off
    // explicitly, because the view is shared and may outlive this player.
    m_timeline.reset();
    clearCameras();
}

std::int32_t WebViewPlayer::playbackState() const
{
    return m_view->getPlaybackState();
}

void WebViewPlayer::stop()
{
    m_view->setPlaybackState(0);
}

void WebViewPlayer::stepForward(int count)
{
    m_view->setPlaybackState(0);
    // A count of 0 is taken as 1: both pass 5 to the view, 3 passes 15, and -2 passes -10, which
    // goes back.
    m_view->seekNext(count == 0 ? 5 : 5 * count);
}

void WebViewPlayer::stepBackward(int count)
{
    m_view->setPlaybackState(0);
    // The mirror of stepForward(): 0 and 1 pass -5, 3 passes -15, and -2 passes 10.
    m_view->seekNext(count == 0 ? -5 : -5 * count);
}

void WebViewPlayer::seekNext()
{
    // Unlike the two steps, this leaves the playback state alone.
    m_view->seekNext(1);
}

void WebViewPlayer::live()
{
    // Going live sets both the position and the state. seekTo() and play() come through here, so
    // that neither is changed without the other.
    m_view->seekTo(dvrTime::now());
    m_view->setPlaybackState(dvrView::s_liveState);
}

void WebViewPlayer::seekTo(dvrTime const& time)
{
    if (time > dvrTime::now())
        live();
    else
        m_view->seekTo(time);
}

void WebViewPlayer::play()
{
    // Subtracted in 64 bits, so a position far from now cannot overflow. With now at 1000, a
    // position of 998 gives -2 and goes live, while 997 gives -3 and plays as a recording.
    std::int64_t const distance = std::int64_t{m_view->getExactTime().secs()} - dvrTime::now().secs();
    if (m_view->getPlaybackState() == dvrView::s_liveState || std::llabs(distance) <= 2)
        live();
    else
        m_view->setPlaybackState(1);
}

void WebViewPlayer::playBackwards()
{
    m_view->setPlaybackState(-1);
}

void WebViewPlayer::rewind()
{
    std::int32_t const state = m_view->getPlaybackState();
    // Live, stopped and forward views all start at -1; a view already running backwards gets one
    // faster, from -1 to -2 to -3.
    m_view->setPlaybackState(state < 0 ? state - 1 : -1);
}

void WebViewPlayer::fastForward()
{
    std::int32_t const state = m_view->getPlaybackState();
    // Tested before the check for a positive state, because live is itself positive and would
    // otherwise be raised by one into a state that is no longer live.
    if (state == dvrView::s_liveState)
        return;
    // A speed of 2 becomes 3. A stopped or backward view goes through play() instead, so it starts
    // at 1, or goes live when it is close to now.
    if (state > 0)
        m_view->setPlaybackState(state + 1);
    else
        play();
}

void WebViewPlayer::togglePlayPause()
{
    // A view running backwards does not count as playing here: from -3 the toggle calls play(),
    // which turns it forward or live and does not pause it.
    if (m_view->getPlaybackState() > 0)
        m_view->setPlaybackState(0);
    else
        play();
}

double WebViewPlayer::zoomInTimeline(unsigned count)
{
    // zoomTimelineScale() only works out the new scale; the timeline changes when it is set below.
    // Without a result the scale stays as it was, and -1 tells the caller so, as a real ratio is
    // positive.
    std::optional<TimelineZoom> const zoom = zoomTimelineScale(m_timeline->getScale(), count, true);
    if (!zoom)
        return -1;
    m_timeline->setScale(static_cast<float>(zoom->scale));
    return zoom->ratio;
}

double WebViewPlayer::zoomOutTimeline(unsigned count)
{
    std::optional<TimelineZoom> const zoom = zoomTimelineScale(m_timeline->getScale(), count, false);
    if (!zoom)
        return -1;
    m_timeline->setScale(static_cast<float>(zoom->scale));
    return zoom->ratio;
}

bool WebViewPlayer::mayShow(dvrCamera const& camera) const
{
    // The answer depends on the login of the calling thread, so the same camera may be shown for
    // one page and refused for another. Without a core nothing may be shown.
    return camera.enabled() && g_core != nullptr && g_core->hasCamRights(&camera);
}

void WebViewPlayer::addCamera(dvrSharedObject<dvrCamera> const& camera)
{
    // The playback camera gets the camera's own ID and, separately, the ID it records under; the
    // two need not be equal.
    dvrSharedObject<dvrCamera_viewer> const viewer(
        new dvrCamera_viewer(camera->getRecordSource(), dvrCameraID(camera->getDeviceID(), camera->getChannel()),
                             dvrCameraID(camera->getRecordDeviceID(), camera->getRecordChannel())));
    m_view->addCamera(viewer);
    ViewAndHandles entry;
    // The requests live in the entry, so they last as long as it stays in m_cameras. Erasing the
    // entry is what gives them up.
    entry.handles.push_back(viewer->viewers().requestFocus());
    entry.handles.push_back(viewer->viewers().requestResolution(s_pictureWidth, s_pictureHeight));
    entry.viewer = viewer;
    entry.camera = camera;
    m_cameras.push_back(std::move(entry));
}

bool WebViewPlayer::addCamera(UString const& name)
{
    if (iteratorOfViewer(name) != m_cameras.end())
        return true;
    if (g_core == nullptr)
        return false;
    dvrSharedObject<dvrCore::CameraList const> const all = g_core->devices().getCameras();
    if (!all)
        return false;
    for (dvrSharedObject<dvrCamera> const& camera : *all)
        if (camera && camera->getName() == name && mayShow(*camera)) {
            addCamera(camera);
            return true;
        }
    return false;
}

bool WebViewPlayer::removeCamera(UString const& name)
{
    auto const found = std::find_if(m_cameras.begin(), m_cameras.end(),
                                    [&](ViewAndHandles const& entry) { return entry.camera->getName() == name; });
    if (found == m_cameras.end())
        return false;
    // The entry's requests go before the view lets the camera's hold for live go, so the camera does
    // not start capturing on its way out.
    dvrSharedObject<dvrCamera_viewer> const viewer = found->viewer;
    // The viewer handle was copied out first because erasing invalidates found and drops the
    // entry's own handle, while the view still needs the viewer to know which camera to remove.
    m_cameras.erase(found);
    m_view->removeCamera(viewer);
    return true;
}

void WebViewPlayer::setCameras(std::vector<UString> const& names)
{
    // The old cameras go before anything is looked up, so without a core or a camera list the page
    // is left with no cameras.
    clearCameras();
    if (g_core == nullptr)
        return;
    dvrSharedObject<dvrCore::CameraList const> const all = g_core->devices().getCameras();
    if (!all)
        return;
    for (dvrSharedObject<dvrCamera> const& camera : *all) {
        if (!camera || !mayShow(*camera))
            continue;
        if (names.empty()) {
            addCamera(camera);
            continue;
        }
        UString const name = camera->getName();
        // There is no break after a match: names of "a" and "a" add camera a twice, each time with
        // its own playback camera and requests.
        for (UString const& wanted : names)
            if (wanted == name)
                addCamera(camera);
    }
}

void WebViewPlayer::clearCameras()
{
    // The same order as in removeCamera(): the entries with their requests go first, then the
    // cameras in the view.
    m_cameras.clear();
    m_view->removeCameras();
}

WebViewPlayer::Cameras::const_iterator WebViewPlayer::iteratorOfViewer(UString const& name) const
{
    // Gives end() when no camera has the name. The iterator holds only until m_cameras next
    // changes.
    return std::find_if(m_cameras.begin(), m_cameras.end(),
                        [&](ViewAndHandles const& entry) { return entry.camera->getName() == name; });
}

Json::Value WebViewPlayer::camerasMessage() const
{
    Json::Value message(Json::objectValue);
    message["type"] = "cameras";
    Json::Value list(Json::arrayValue);
    for (ViewAndHandles const& entry : m_cameras) {
        Json::Value camera(Json::objectValue);
        camera["label"] = entry.camera->getLabel().getUTF8();
        // The uuid field carries the camera's name, the text that addCamera(), removeCamera() and
        // setCameras() compare with, so the browser can send it back to choose a camera.
        camera["uuid"] = entry.camera->getName().getUTF8();
        list.append(camera);
    }
    message["cameras"] = list;
    return message;
}

Json::Value WebViewPlayer::stateMessage(bool errors, int rtspPort) const
{
    std::int32_t const state = m_view->getPlaybackState();
    Json::Value message(Json::objectValue);
    message["type"] = "state";
    if (state == dvrView::s_liveState) {
        message["state"] = translatedWebText("Live Mode").getUTF8();
        message["speed"] = dvrView::s_liveState;
    } else if (state == 0) {
        message["state"] = translatedWebText("Stopped").getUTF8();
        message["speed"] = 0;
    } else {
        // Sixteen characters hold the longest 32-bit state, "-2147483648x", with its terminator. A
        // state of 2 reads "2x" and -1 reads "-1x".
        char text[16];
        std::snprintf(text, sizeof text, "%dx", int(state));
        message["state"] = text;
        message["speed"] = m_view->getSpeed();
    }
    message["errors"] = errors;
    message["rtspport"] = rtspPort;
    return message;
}

Json::Value WebViewPlayer::timeMessage() const
{
    Json::Value message(Json::objectValue);
    message["type"] = "time";
    message["time"] = m_view->getExactTime().secs();
    return message;
}

Json::Value WebViewPlayer::timelineMessage()
{
    // Refreshed before the coverage is read, so the message and the remembered coverage are the
    // same up-to-date object. timelineUpdateMessage() later compares against it; if it is null,
    // the bounds are sent empty and no updates follow.
    m_timeline->refresh();
    m_sentCoverage = m_timeline->getTimeBuffer(dvrTimeline::VideoSlot);
    Json::Value timeline(Json::objectValue);
    timeline["begin"] = m_timeline->getBegin().secs();
    timeline["end"] = m_timeline->getEnd().secs();
    timeline["bounds"] = m_sentCoverage ? boundsArray(m_sentCoverage->ranges()) : Json::Value(Json::arrayValue);
    Json::Value message(Json::objectValue);
    message["type"] = "timeline";
    message["timeline"] = timeline;
    return message;
}

std::optional<Json::Value> WebViewPlayer::timelineUpdateMessage()
{
    dvrSharedObject<dvrAreaSet<long> const> const current = m_timeline->getTimeBuffer(dvrTimeline::VideoSlot);
    // Compares the handles, not the contents: as long as the timeline holds the same object, the
    // costlier set difference below is skipped.
    if (!m_sentCoverage || !current || current == m_sentCoverage)
        return std::nullopt;
    dvrTime const now = m_view->getExactTime();
    // Half of 172800 is 86400 seconds, one day. A position of 1000000 gives a window from 913600
    // to 1086400, with the end rounded up for a position inside a second.
    long const half = m_timeline->GetWidth() / 2;
    long const windowBegin = long{now.secs()} - half;
    long const windowEnd = long{now.ceil()} + half;
    // The exclusive or keeps what only one of the two sets covers. If 100 to 200 was sent and 100
    // to 230 is covered now, 200 to 230 remains. Coverage that has gone shows up in the same way,
    // so the bounds mean changed, not added.
    dvrAreaSet<long> changed = *current ^ *m_sentCoverage;
    // These two cuts remove everything before and after the window, so that changes far from the
    // position cause no message.
    changed.removeArea(std::numeric_limits<std::int32_t>::min(), windowBegin);
    changed.removeArea(windowEnd, std::numeric_limits<std::int32_t>::max());
    if (changed.ranges().empty())
        return std::nullopt;
    // Moves on only when a message is made. While nothing is sent the old coverage stays the
    // baseline, so a change outside the window can still be found once the position comes near it.
    m_sentCoverage = current;
    Json::Value timeline(Json::objectValue);
    timeline["end"] = m_timeline->getEnd().secs();
    timeline["bounds"] = boundsArray(changed.ranges());
    Json::Value message(Json::objectValue);
    message["type"] = "timelineupdate";
    message["timeline"] = timeline;
    return message;
}

Json::Value WebViewPlayer::zoomStartedMessage(double ratio)
{
    Json::Value message(Json::objectValue);
    message["type"] = "zoomstarted";
    message["scale"] = wxString::Format("%f", ratio).ToStdString();
    return message;
}

std::optional<RecordSession> WebViewPlayer::followRecordSession()
{
    // Live ends the record. On later live ticks there is none left to take, so the caller gets a
    // finished record once.
    if (m_view->getLiveMode())
        return takeRecordSession();
    if (!m_recordSession)
        m_recordSession.emplace();
    std::time_t const time = m_view->getTime();
    // Nothing to note while the view time stays in the same second, as when playback is paused or
    // ticks come faster than once a second.
    if (m_recordSession->lastViewTime == time)
        return std::nullopt;
    m_recordSession->lastViewTime = time;
    dvrSharedObject<dvrView::CameraList const> const shown = m_view->getCameras();
    for (dvrView::Camera const& camera : *shown) {
        if (!camera)
            continue;
        dvrCameraID const id(camera->getDeviceID(), camera->getChannel());
        // emplace() leaves an existing time alone, so it is then lowered here or raised below.
        // This keeps the span right in both directions: view times of 100, 90 and 120 give a first
        // time of 90 and a last time of 120.
        auto const [first, addedFirst] = m_recordSession->firstTimes.emplace(id, time);
        if (!addedFirst)
            first->second = std::min(first->second, time);
        auto const [last, addedLast] = m_recordSession->lastTimes.emplace(id, time);
        if (!addedLast)
            last->second = std::max(last->second, time);
    }
    return std::nullopt;
}

std::optional<RecordSession> WebViewPlayer::takeRecordSession()
{
    std::optional<RecordSession> taken = std::move(m_recordSession);
    // Moving from an optional leaves it holding a moved-from value, so it must be reset; otherwise
    // the next tick would go on with that value and not start a new record.
    m_recordSession.reset();
    return taken;
}

} // namespace dvr
