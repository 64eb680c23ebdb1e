// The camera's handling of the "set" lines of its state settings: disabling the camera, the video-lost
// system error, the privacy-mask warning and the camera access groups of older settings files.
#include "devices/camera.h"

#include "devices/camera_client.h"
#include "devices/device_services.h"
#include "objects/error.h"
#include "objects/setting_set.h"
#include "tools/command.h"
#include "users/legacy_camera_access_groups.h"

#include <wx/intl.h>

#include <utility>

using dvr::US;

void dvrCamera::applyStateCommand(dvrCommand const& command)
{
    dvr::UString const& name = command.param[2];
    if (name == US("disabled")) {
        followDisabledSetting();
        return;
    }
    if (!command.isType(US("int")))
        return;
    int const value = atoi(command.param[4]);
    if (name == US("receiving_images")) {
        followImageArrival(getSettingSet()->getI(name) != 0);
    } else if (name == US("privacymaskcount") && value != 0) {
        dvr::deviceServices().queueCommand(dvrCommand(US("showprivacymaskerrordialog")));
    } else if (name == US("group")) {
        // The cameras of a remote recorder belong to that recorder's access rules, not to ours.
        if (dynamic_cast<dvrCamera_client const*>(this) == nullptr)
            dvr::legacyCameraAccessGroups[value].insert(getName());
    }
}

void dvrCamera::followDisabledSetting()
{
    // The state follows the stored value, read under the lock, so that lines racing on two threads
    // leave the handles as the last stored value says.
    dvr::RequestHandle droppedStop;
    dvr::RequestHandle droppedBroken;
    bool nowEnabled = false;
    {
        std::lock_guard<std::mutex> const locker(m_disabledLock);
        nowEnabled = enabled();
        if (!nowEnabled && !m_disabledStopRequest.active()) {
            m_disabledStopRequest = requestCaptureStop();
            m_disabledBrokenRequest = m_brokenRequestHandler.request(
                new dvr::UString(dvr::UString::fromWX(wxGetTranslation("Manually disabled"))));
        } else if (nowEnabled) {
            droppedStop = std::exchange(m_disabledStopRequest, dvr::RequestHandle());
            droppedBroken = std::exchange(m_disabledBrokenRequest, dvr::RequestHandle());
        }
    }
    if (!nowEnabled)
        return;
    // Capture restarts here, when other requests ask for it, and the broken text goes.
    droppedStop.reset();
    droppedBroken.reset();
    notify(DVR_NOTIFY_CAMERA_ENABLED);
}

void dvrCamera::followImageArrival(bool receiving)
{
    if (m_receivingImages.exchange(receiving) == receiving)
        return;
    dvr::UString const id = US("videolost_") + getName();
    // Resolved whatever "erroronvideoloss" says now: it may have been on when the error was raised.
    if (receiving)
        dvr::resolveSystemError(id);
    else if (getSettingSet()->getI(US("erroronvideoloss")) != 0)
        dvr::systemError(id, US("Video lost on camera"), dvr::UString(), this);
}
