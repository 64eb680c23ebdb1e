// The playback view of a recorder protocol connection: making it and its playback cameras, and
// choosing the cameras it shows.
#include "server/connection_view.h"

#include "cameras/playback_camera.h"
#include "records/record_source.h"
#include "server/buffering_request.h"
#include "server/connection_requests.h"
#include "server/server_lists.h"

#include <utility>

// Builds the playback state on demand: getView makes the view under viewLock and fills it through
// selectCameras, which gets each camera from requireViewer and finishes with resetBuffers. The
// viewer map and the camera list are held through handles to const objects, so a holder of an
// older handle keeps a consistent copy.
dvrConnectionView::dvrConnectionView(dvrConnectionRequests& requests_) : requests(requests_)
{
}

dvrConnectionView::~dvrConnectionView() = default;

dvrSharedObject<dvrView> dvrConnectionView::getView()
{
    std::lock_guard lock(viewLock);
    if (!view) {
        dvrSharedObject<dvrView> const made(new dvrView);
        view = made;
        // The view is passed in because viewLock is held here and isn't recursive: a call back to
        // getView would deadlock.
        selectCameras(made, {});
    }
    return view;
}

dvrSharedObject<dvrCamera_viewer> dvrConnectionView::requireViewer(std::int32_t device, std::int32_t channel)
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
    // The copy is completed before it replaces the map. Copying happens only when a camera is new,
    // as known ones return above.
    auto* const next = current ? new ViewerMap(*current) : new ViewerMap;
    next->emplace(id, made);
    viewerMap.attach(next);
    return made;
}

void dvrConnectionView::selectCameras(dvrSharedObject<dvrView> const& shown, std::set<dvrCameraID> ids)
{
    shown->removeCameras();
    // Without a camera list the set stays empty and the view shows nothing. Pairs without a
    // recorded id are passed over, and pairs sharing an id count once.
    if (ids.empty()) {
        if (dvrSharedObject<CameraList const> const listed = listedCameras()) {
            for (dvrSharedObject<dvrServerCameraPair> const& pair : *listed)
                if (std::optional<dvrCameraID> const id = pair->recordedId())
                    ids.insert(*id);
        }
    }
    for (dvrCameraID const& id : ids)
        shown->addCamera(requireViewer(id.device, id.channel));
    // Comes last, so that output buffered from the former cameras is dropped once the new
    // selection stands.
    resetBuffers();
}

void dvrConnectionView::resetBuffers()
{
    requests.forEach([](dvrSharedObject<dvrServerRequest> const& request) {
        if (auto* const buffering = dynamic_cast<dvrBufferingServerRequest*>(request.operator->()))
            buffering->resetbuffer();
    });
}

dvrSharedObject<dvrConnectionView::CameraList const> dvrConnectionView::listedCameras()
{
    std::lock_guard lock(cameraListLock);
    return cameraList;
}
