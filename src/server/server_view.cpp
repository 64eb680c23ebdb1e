// The connection's playback view: making it and its playback cameras, choosing the cameras it shows,
// and the commands with which a client steers it ("seekto", "seeknext", "setspeed", "clearbuffer",
// "enablemask", "disablemask", "selectcameras").
#include "server/server_thread.h"

#include "cameras/playback_camera.h"
#include "playback/view.h"
#include "records/record_source.h"
#include "server/buffering_request.h"
#include "server/server_lists.h"

#include <wx/arrstr.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <string>

namespace {

// A signed decimal number filling the whole word.
template <typename Number> std::optional<Number> parseNumber(wxString const& word)
{
    std::string const text = word.ToStdString(wxConvUTF8);
    Number value = 0;
    char const* const end = text.data() + text.size();
    // from_chars takes a minus sign but no plus sign and no leading spaces, and reports a number
    // too large for the type as an error. So for an int32_t, "-5" gives -5, while "+5", "5x" and
    // "3000000000" all give nothing.
    auto const [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

} // namespace

// ---- the services ----

dvrSharedObject<dvrView> dvrServerThread::getView()
{
    // Held until the new view has its cameras, so two threads asking at once get the same view and
    // neither sees it half filled. The view is passed to selectCameras as an argument because
    // getView would take this lock again. The empty set selects every listed camera.
    std::lock_guard lock(viewLock);
    if (!view) {
        dvrSharedObject<dvrView> const made(new dvrView);
        view = made;
        selectCameras(made, {});
    }
    return view;
}

// Answers the one playback camera the connection keeps for this id, making it on first use. Later
// selections and mask commands therefore reach the same object, and what was set on it stays set.
dvrSharedObject<dvrCamera_viewer> dvrServerThread::requireViewer(std::int32_t device, std::int32_t channel)
{
    dvrCameraID const id(device, channel);
    std::lock_guard lock(viewerLock);
    dvrSharedObject<ViewerMap const> const current = viewerMap;
    if (current) {
        auto const found = current->find(id);
        if (found != current->end())
            return found->second.dynamicCast<dvrCamera_viewer>();
    }
    // The viewer shows the live camera's recordings from the local store under the same id.
    dvrSharedObject<dvrCamera_viewer> const made(new dvrCamera_viewer(dvrRecordSource(), id, id));
    // The map is replaced, not changed: the new entry goes into a copy, so a handle to the earlier
    // map still sees the contents it had. The lock covers the lookup and the replacement together,
    // otherwise two callers could each make a camera for the same id.
    auto* const next = current ? new ViewerMap(*current) : new ViewerMap;
    next->emplace(id, made);
    viewerMap.attach(next);
    return made;
}

// Replaces the cameras of the view. An empty set stands for every listed camera that has a
// recorded id; with no list yet, the view ends up without cameras. The buffers are reset last,
// once the new selection is complete.
void dvrServerThread::selectCameras(dvrSharedObject<dvrView> const& shown, std::set<dvrCameraID> ids)
{
    shown->removeCameras();
    if (ids.empty()) {
        if (dvrSharedObject<CameraList const> const listed = listedCameras()) {
            for (dvrSharedObject<dvrServerCameraPair> const& pair : *listed)
                if (std::optional<dvrCameraID> const id = pair->recordedId())
                    ids.insert(*id);
        }
    }
    for (dvrCameraID const& id : ids)
        shown->addCamera(requireViewer(id.device, id.channel));
    resetBuffers();
}

void dvrServerThread::resetBuffers()
{
    // A shared lock is enough, since the list is only walked here. Requests of other kinds fail
    // the cast and are left alone.
    std::shared_lock lock(requestLock);
    for (dvrSharedObject<dvrServerRequest> const& request : requestList)
        if (auto* const buffering = dynamic_cast<dvrBufferingServerRequest*>(request.operator->()))
            buffering->resetbuffer();
}

dvrSharedObject<dvrServerThread::CameraList const> dvrServerThread::listedCameras()
{
    // The lock covers only the copying of the handle; callers then walk the list without holding
    // it.
    std::lock_guard lock(cameraListLock);
    return cameraList;
}

// ---- the commands ----

int dvrServerThread::handleSeekTo(wxArrayString const& params)
{
    // splitToParams pads the words to at least 10, so a missing argument is read as an empty word,
    // which parseNumber rejects. A seek lacking either number moves nothing and keeps the
    // connection.
    std::optional<std::int32_t> const seconds = parseNumber<std::int32_t>(params[1]);
    std::optional<std::int32_t> const milliseconds = parseNumber<std::int32_t>(params[2]);
    if (!seconds || !milliseconds)
        return 1;
    // The milliseconds are kept as given (a value of 1000 or more still counts as that many ms).
    getView()->seekTo(dvrTime(*seconds, static_cast<std::uint16_t>(*milliseconds & 0xFFFF)));
    return 1;
}

int dvrServerThread::handleSeekNext(wxArrayString const& params)
{
    if (std::optional<std::int32_t> const step = parseNumber<std::int32_t>(params[1]))
        getView()->seekNext(*step);
    return 1;
}

int dvrServerThread::handleSetSpeed(wxArrayString const& params)
{
    std::optional<std::int32_t> const state = parseNumber<std::int32_t>(params[1]);
    if (!state)
        return 1;
    dvrSharedObject<dvrView> const shown = getView();
    std::optional<std::int32_t> const fps = parseNumber<std::int32_t>(params[2]);
    // The rate is optional: a missing or unreadable second argument sets 0. It is set before the
    // playback state, so the state change already finds the new rate.
    shown->setFps(fps ? static_cast<unsigned>(*fps) : 0);
    shown->setPlaybackState(*state);
    return 1;
}

int dvrServerThread::handleClearBuffer()
{
    resetBuffers();
    return 1;
}

int dvrServerThread::handleEnableMask(wxArrayString const& params)
{
    dvrSharedObject<dvrView> const shown = getView();
    std::optional<std::int32_t> const count = parseNumber<std::int32_t>(params[1]);
    if (!count)
        return 1;
    std::map<std::int32_t, std::int64_t> masks;
    // The client's count is bounded by the pairs that fit in the words after the command and the
    // count. With "enablemask 3 0 5 1 7" padded to 10 words, (10 - 2) / 2 = 4 leaves 3 pairs; the
    // third reads two empty words and is skipped. A negative count runs no pass. For a repeated
    // index the last mask wins.
    std::int64_t const pairs = std::min<std::int64_t>(*count, (static_cast<std::int64_t>(params.size()) - 2) / 2);
    for (std::int64_t i = 0; i < pairs; ++i) {
        std::optional<std::int32_t> const index = parseNumber<std::int32_t>(params[2 + 2 * i]);
        std::optional<std::int64_t> const mask = parseNumber<std::int64_t>(params[3 + 2 * i]);
        if (index && mask)
            masks[*index] = *mask;
    }
    dvrSharedObject<CameraList const> const listed = listedCameras();
    if (!listed)
        return 1;
    for (std::size_t index = 0; index < listed->size(); ++index) {
        std::optional<dvrCameraID> const id = (*listed)[index]->recordedId();
        // Returning 0 ends the connection, as the indexes the client sent refer to a list whose
        // camera has gone. Cameras earlier in the list have already been changed by then.
        if (!id)
            return 0;
        dvrSharedObject<dvrCamera_viewer> const viewer = requireViewer(id->device, id->channel);
        auto const mask = masks.find(static_cast<std::int32_t>(index));
        // The key is the camera's position in the list, not its id. A listed camera the client
        // sent no mask for gets 0, which replaces a mask from an earlier command.
        viewer->setSearchArea(mask != masks.end() ? mask->second : 0);
        viewer->setAreaSearch(true);
    }
    shown->setAreaSearch(true);
    resetBuffers();
    return 1;
}

int dvrServerThread::handleDisableMask()
{
    if (dvrSharedObject<CameraList const> const listed = listedCameras()) {
        for (dvrSharedObject<dvrServerCameraPair> const& pair : *listed) {
            std::optional<dvrCameraID> const id = pair->recordedId();
            if (!id)
                return 0;
            // Only the switch is turned off; the search area stays stored in the camera until the
            // next "enablemask" overwrites it.
            requireViewer(id->device, id->channel)->setAreaSearch(false);
        }
    }
    getView()->setAreaSearch(false);
    resetBuffers();
    return 1;
}

int dvrServerThread::handleSelectCameras(wxArrayString const& params)
{
    std::optional<std::int32_t> const count = parseNumber<std::int32_t>(params[1]);
    if (!count)
        return 1;
    dvrSharedObject<CameraList const> const listed = listedCameras();
    if (!listed)
        return 1;
    std::set<dvrCameraID> ids;
    // Bounds the count by the words present after the command and the count, so the index 2 + i
    // stays inside params.
    std::int64_t const words = std::min<std::int64_t>(*count, static_cast<std::int64_t>(params.size()) - 2);
    for (std::int64_t i = 0; i < words; ++i) {
        std::optional<std::int32_t> const index = parseNumber<std::int32_t>(params[2 + i]);
        // An unreadable or out-of-range index is skipped without ending the connection. With 3
        // cameras listed, "selectcameras 2 0 7" shows only the camera at position 0.
        if (!index || *index < 0 || static_cast<std::size_t>(*index) >= listed->size())
            continue;
        std::optional<dvrCameraID> const id = (*listed)[static_cast<std::size_t>(*index)]->recordedId();
        if (!id)
            return 0;
        ids.insert(*id);
    }
    // When no index was usable, or the count was 0, ids is empty and selectCameras shows all
    // listed cameras instead of none.
    selectCameras(getView(), std::move(ids));
    return 1;
}
