// Rights checks and the current login: the questions every subsystem asks about the calling thread's
// login, logging in and out, and the logout of a deleted user.
#include "core/core_rights.h"

#include "core/application_services.h"
#include "core/core.h"
#include "core/user_removed_event.h"
#include "devices/camera.h"
#include "devices/camera_container.h"
#include "devices/device.h"
#include "database/record_search.h"
#include "runtime/login_state.h"
#include "tools/camera_id.h"
#include "tools/command.h"
#include "users/user.h"
#include "users/user_log.h"
#include "users/user_manager.h"

namespace {

bool systemFlag()
{
    return dvr::LoginState::current().forceAdminMode;
}

// The key of the camera in a recording search: its device id and channel.
dvrCameraID cameraKey(dvrCamera const& camera)
{
    return dvrCameraID(camera.getDeviceID(), camera.getChannel());
}

} // namespace

bool dvrCoreRights::hasRights(dvr::UString const& right) const
{
    if (systemFlag() || core.isGodMode())
        return true;
    dvrSharedObject<dvrUser const> const user = getCurrentUser();
    return user && user->canDo(right);
}

bool dvrCoreRights::hasRights(dvrSharedObject<dvrUser const> const& user, dvr::UString const& right) const
{
    if (systemFlag())
        return true;
    return user && user->canDo(right);
}

bool dvrCoreRights::hasCamRights(dvrCamera const* camera) const
{
    if (systemFlag() || core.isGodMode())
        return true;
    if (camera == nullptr)
        return false;
    dvrSharedObject<dvrUser const> const user = getCurrentUser();
    return user && user->hasRights(*camera);
}

bool dvrCoreRights::hasCamRights(dvr::UString const& cameraId) const
{
    if (systemFlag() || core.isGodMode())
        return true;
    dvrSharedObject<dvrCamera> const camera =
        core.getCameraContainer() != nullptr ? core.getCameraContainer()->getCamera(cameraId)
                                             : dvrSharedObject<dvrCamera>();
    return hasCamRights(camera.operator->());
}

bool dvrCoreRights::hasCamRights(unsigned deviceId, unsigned channel) const
{
    if (systemFlag() || core.isGodMode())
        return true;
    dvrSharedObject<dvrCamera> const camera =
        core.devices().findCamera(static_cast<int>(deviceId), static_cast<int>(channel));
    return hasCamRights(camera.operator->());
}

void dvrCoreRights::getCamRights(dvrRecordSearch* search, bool& allCameras) const
{
    allCameras = hasCamRights(static_cast<dvrCamera const*>(nullptr));
    dvrCameraContainer const* const cameras = core.getCameraContainer();
    if (search == nullptr || cameras == nullptr)
        return;
    for (dvrSharedObject<dvrCamera> const& camera : *cameras->getCameras())
        if (camera && hasCamRights(camera.operator->()) != allCameras)
            search->getCameras()[cameraKey(*camera)] = dvrRecordSearch::SearchArea{false, -1};
}

bool dvrCoreRights::mayModifyUser(dvrUser const* target) const
{
    if (target == nullptr || systemFlag())
        return true;
    dvrSharedObject<dvrUser const> const user = getCurrentUser();
    if (!user || !hasRights(user, dvr::US("c_users")))
        return false;
    return !target->isAdmin() || user->isAdmin();
}

bool dvrCoreRights::hasUserModRights(dvrSharedObject<dvrUser const> const& target, bool prompt) const
{
    while (true) {
        if (mayModifyUser(target.operator->()))
            return true;
        if (!prompt || !dvr::applicationServices().queryLogin(dvr::US("c_users"), true, nullptr))
            return false;
    }
}

bool dvrCoreRights::isGodMode() const
{
    auto const* const local = dynamic_cast<dvrUserManager const*>(core.getUserManager());
    return local != nullptr && local->getUsers().empty();
}

dvrSharedObject<dvrUser> dvrCoreRights::getCurrentUser()
{
    return dvrUser::getLoggedIn(dvr::LoginState::current());
}

bool dvrCore::hasRights(dvr::UString const& right) const
{
    return rights.hasRights(right);
}

bool dvrCore::hasRights(dvrSharedObject<dvrUser const> const& user, dvr::UString const& right) const
{
    return rights.hasRights(user, right);
}

bool dvrCore::hasUserModRights(dvrSharedObject<dvrUser const> const& target, bool prompt) const
{
    return rights.hasUserModRights(target, prompt);
}

bool dvrCore::isGodMode() const
{
    return rights.isGodMode();
}

dvrSharedObject<dvrUser const> dvrCore::getCurrentUser() const
{
    return dvrCoreRights::getCurrentUser();
}

dvrSharedObject<dvrUser> dvrCore::getCurrentUser()
{
    return dvrCoreRights::getCurrentUser();
}

// Logs the user in on the calling thread: notifies DVR_NOTIFY_LOGIN and writes "Logged in", also
// when the user was logged in already.
void dvrCore::loginAs(dvrSharedObject<dvrUser> const& user)
{
    dvrUser::setLoggedIn(dvr::LoginState::current(), user);
    notify(DVR_NOTIFY_LOGIN);
    dvr::logUserAction(dvr::ActionLoggedIn, dvr::SourceDesktop, user);
}

// The verb "logout" (parameters not read): ends the calling thread's login, notifies
// DVR_NOTIFY_LOGIN and writes "Logged out"; nothing at all when nobody is logged in.
void dvrCore::logout(dvrCommand const&)
{
    dvrSharedObject<dvrUser> const user = getCurrentUser();
    if (!user)
        return;
    dvrUser::setLoggedIn(dvr::LoginState::current(), dvrSharedObject<dvrUser>());
    notify(DVR_NOTIFY_LOGIN);
    dvr::logUserAction(dvr::ActionLoggedOut, dvr::SourceDesktop, user);
}

void dvrCore::onUserRemoved(dvrUserRemovedEvent& event)
{
    dvrSharedObject<dvrUser> const current = getCurrentUser();
    if (current && current == event.getUser())
        logout(dvrCommand(dvr::US("logout")));
}

bool checkRights(dvr::UString const& right, bool prompt)
{
    dvrCore const* const core = g_core;
    if (core != nullptr && core->hasRights(right))
        return true;
    return dvr::applicationServices().queryLogin(right, prompt, nullptr);
}

bool requiresRights(dvrCommand const& command, dvr::UString const&)
{
    if (command.param[0].getUTF8() != "global")
        return false;
    std::string const& name = command.param[2].getUTF8();
    if (name.size() >= 14 && name.compare(0, 14, "recordingspace") == 0)
        return true;
    return name == "usenewrecordingspacesettings";
}
