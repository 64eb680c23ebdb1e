// A recorder link's part in playback: the main view it follows, and in low-bandwidth record viewing the
// camera selection and the playback position and speed it reports to the remote recorder.
#include "link/device_client.h"

#include "records/record_search.h"
#include "tools/camera_id.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

using dvr::US;

namespace {

// The cameras of the view that play recordings of the source.
std::size_t camerasReading(dvrView const& view, dvrRecordSource const& source)
{
    dvrSharedObject<dvrView::CameraList const> const cameras = view.getCameras();
    return static_cast<std::size_t>(std::count_if(cameras->begin(), cameras->end(), [&](dvrView::Camera const& camera) {
        return camera && camera->getRecordSource() == source;
    }));
}

// The selection text: "selectcameras" with the channels, or with motion search "enablemask" with
// channel and zone mask pairs (the mask as a signed 64-bit decimal).
std::string selectionText(std::map<std::int32_t, std::int64_t> const& channels, bool motion)
{
    std::string text = (motion ? "enablemask " : "selectcameras ") + std::to_string(channels.size());
    for (auto const& [channel, mask] : channels) {
        text += " " + std::to_string(channel);
        if (motion)
            text += " " + std::to_string(mask);
    }
    return text;
}

} // namespace

// Follows the process's main view; on the main thread, from refresh.
void dvrDevice_client::trackMainView()
{
    dvrSharedObject<dvrView> const remembered = m_view.get();
    dvrSharedObject<dvrView> const main = dvrView::getMainView();
    if (remembered == main)
        return;
    m_view = main;
}

// In low-bandwidth record viewing, tells the remote recorder which of its cameras the view shows
// from this link's recordings: "selectcameras" with their channels, or "enablemask" with channel
// and zone mask pairs while the view searches motion areas; no channels when the view shows
// every camera of the link. Each change is followed by "clearbuffer x"; a selection equal to the
// last one sent on this link sends nothing. Nothing without a view. On the client thread.
void dvrDevice_client::sendCameraSelection()
{
    dvrSharedObject<dvrView> const view = getView();
    if (!view)
        return;
    dvrRecordSource const source = getRecordSource();
    // Video only: the remote recorder selects camera inputs, and an audio id would count as one more
    // channel (and break the comparison with the number of cameras below).
    dvrRecordSearch search;
    view->getRecordSearch(search, &source, true, -1);
    dvrRecordSearch::CameraMap const& entries = search.getCameras();
    bool const motion =
        std::any_of(entries.begin(), entries.end(), [](auto const& entry) { return entry.second.areaSearch; });

    int const device = getID();
    std::map<std::int32_t, std::int64_t> channels;
    for (auto const& [id, area] : entries)
        if (id.device == device && (!motion || area.areaSearch))
            channels[id.channel] = area.searchArea;
    // Every camera of the link is wanted: no restriction.
    if (channels.size() == camerasReading(*view, source))
        channels.clear();
    std::string const text = selectionText(channels, motion);

    std::vector<std::string> const lines = m_cameraSelection.change(text, motion);
    // Written outside the selection's lock: a link opening meanwhile only has to wait for the comparison.
    for (std::string const& line : lines)
        sendMessage(dvr::UString::fromUTF8(line));
}

// The answer to "listposservers", on the client thread (dvr::LinkPosFeeds::receiveList).
void dvrDevice_client::receivePOSServerList(unsigned char* data, unsigned length, unsigned /*id*/)
{
    m_posFeeds.receiveList(data, length);
}

// One pass of the client thread in low-bandwidth record viewing, once the camera list has
// arrived: in a new wall-clock second (lastSecond is the thread's own record of the last one)
// reports the view's playback position ("seekto") while it plays this link's recordings, and its
// speed ("setspeed"; 0 while live, dragged, buffering or showing nothing of this link).
void dvrDevice_client::reportPlaybackPosition(std::int64_t& lastSecond)
{
    if (!recordRecompressMode() || !hasReceivedCameras())
        return;
    dvrSharedObject<dvrView> const view = getView();
    if (!view)
        return;
    std::int64_t const second = dvrTime::now().secs();
    if (second == lastSecond)
        return;
    lastSecond = second;
    int speed = 0;
    if (view->getPlaybackState() != dvrView::s_liveState && camerasReading(*view, getRecordSource()) > 0) {
        dvrTime const time = view->getExactTime();
        sendMessage(dvr::UString::fromUTF8("seekto " + std::to_string(std::int64_t{time.secs()}) + " " +
                                           std::to_string(time.ms_part())));
        if (!view->isDragging() && !view->isBuffering())
            speed = view->getSpeed();
    }
    sendMessage(dvr::UString::fromUTF8("setspeed " + std::to_string(speed)));
}
