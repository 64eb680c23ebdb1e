// The start-up steps that act on the core alone: local record source, autoplay backup folder,
// legacy object links.
#include "app/core_start_steps.h"

#include "core/core.h"
#include "devices/camera.h"
#include "devices/device.h"
#include "objects/object.h"
#include "records/record_source.h"
#include "users/user.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

namespace dvr {

// Brings a core into working state at start-up in three separate steps that keep no state of their
// own and work only through the core they are given. A missing database path or backup folder is
// an accepted outcome, not a failure that stops the start.
void addLocalRecordSource(dvrCore& core)
{
    if (!core.getDatabasePath().empty())
        core.addRecordSource(dvrRecordSource(UString(), UString()));
    else
        wxLogWarning(_("No filesystem found, working in passive mode."));
}

bool openAutoplayBackup(dvrCore& core, UString const& folder)
{
    // DirExists is also false for a path that names a regular file, so such a path is ignored like
    // a missing one.
    if (folder.empty() || !wxFileName::DirExists(folder.getWX()))
        return false;
    return core.openBackup(folder).isValid();
}

void resolveLegacyObjectLinks(dvrCore& core, dvrSettingSet* globals)
{
    // The pointer is passed on untested, because the core accepts that there are no global
    // settings.
    core.resolveLegacyObjectLinks(globals);
    // Both the list and its entries are tested: a null list skips the whole group, a null entry
    // only itself.
    if (dvrSharedObject<dvrCore::CameraList const> const cameras = core.devices().getCameras()) {
        for (dvrSharedObject<dvrCamera> const& camera : *cameras) {
            if (camera)
                core.resolveLegacyObjectLinks(camera->getSettingSet());
        }
    }
    if (dvrSharedObject<dvrCore::DeviceList const> const devices = core.devices().getDevices()) {
        for (dvrSharedObject<dvrDevice> const& device : *devices) {
            if (device)
                core.resolveLegacyObjectLinks(device->getSettingSet());
        }
    }
    // The users come as a container rather than a pointer to one, so only the entries need a test.
    for (dvrSharedObject<dvrUser> const& user : core.users().getUsers()) {
        if (user)
            core.resolveLegacyObjectLinks(user->getSettingSet());
    }
    if (dvrSharedObject<dvrCore::ObjectList const> const objects = core.getObjects()) {
        for (dvrSharedObject<dvrObject> const& object : *objects) {
            if (object)
                core.resolveLegacyObjectLinks(object->getSettingSet());
        }
    }
}

} // namespace dvr
