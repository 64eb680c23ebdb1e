// The choices of a permission group's permitted cameras.
#include "users/camera_permission_filler.h"

#include "objects/object.h"
#include "objects/setting_set.h"
#include "users/directory.h"

// Builds the camera choices afresh from the directory at each call and appends them to the list it
// is given.
CameraPermissionFiller const& CameraPermissionFiller::instance()
{
    static CameraPermissionFiller const s_filler;
    return s_filler;
}

void CameraPermissionFiller::fill(dvr::ChoiceList& choices) const
{
    dvrSharedObject<dvrObject> const server = dvr::directory().deviceByType(dvr::US("server"));
    bool const offerRemote = server && server->getSettingSet()->getB(dvr::US("allowconnectionforwarding"));
    for (dvrSharedObject<dvrObject> const& camera : dvr::directory().cameras()) {
        // Without a server device forwarding counts as off, so "clientcam" cameras are left out.
        // The empty handle is tested first because getType is called through it.
        if (!camera || (!offerRemote && camera->getType() == dvr::US("clientcam")))
            continue;
        choices.emplace_back(camera->getLabel(), camera->getName());
    }
}
