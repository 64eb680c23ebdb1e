// The core's console handlers and rights questions, in the form the console relies on.
#include "core/core.h"

#include "objects/neighbours.h"
#include "runtime/login_state.h"
#include "tools/command.h"
#include "users/user.h"

#include <array>

dvrCore* g_core = nullptr;

namespace {

// The kinds of "set" lines that address objects of the core's object list.
constexpr std::array<char const*, 12> s_listObjectKinds{
    "object",         "floorplan",       "floorplanitem_camera", "floorplanitem_link", "map",      "mapitem",
    "internalbutton", "internalcounter", "motiondetector",       "motionanalyzer",     "tripwire", "tamperdetector",
};

bool isListObjectKind(dvr::UString const& kind)
{
    for (char const* listKind : s_listObjectKinds)
        if (kind.getUTF8() == listKind)
            return true;
    return false;
}

// The settings sets and the entity tree ask the core's rights questions through the object model.
bool currentLoginHasRights(dvr::UString const& right)
{
    dvrCore const* const core = g_core;
    return core != nullptr && core->hasRights(right);
}

struct RightsConnection {
    RightsConnection() { dvr::neighbours::connectHasRights(&currentLoginHasRights); }
};

RightsConnection const s_rightsConnection;

} // namespace

void dvrCore::refresh(dvrCommand const&)
{
}

void dvrCore::set(dvrCommand const&)
{
}

void dvrCore::get(dvrCommand const&) const
{
}

bool dvrCore::controlDome(dvrCommand const&)
{
    return false;
}

bool dvrCore::addDevice(dvrCommand const&)
{
    return false;
}

bool dvrCore::delDevice(dvrCommand const&)
{
    return false;
}

bool dvrCore::delDevices(dvrCommand const&)
{
    return false;
}

bool dvrCore::controlUserRecording(dvrCommand const&)
{
    return false;
}

bool dvrCore::addCamera(dvrCommand const&)
{
    return false;
}

bool dvrCore::delCamera(dvrCommand const&)
{
    return false;
}

bool dvrCore::delCameras(dvrCommand const&)
{
    return false;
}

bool dvrCore::addUser(dvrCommand const&)
{
    return false;
}

bool dvrCore::delUser(dvrCommand const&)
{
    return false;
}

bool dvrCore::delUsers(dvrCommand const&)
{
    return false;
}

bool dvrCore::addGroup(dvrCommand const&)
{
    return false;
}

bool dvrCore::delGroup(dvrCommand const&)
{
    return false;
}

void dvrCore::logout(dvrCommand const&)
{
}

bool dvrCore::bookmark(dvrCommand const&)
{
    return false;
}

bool dvrCore::touchurl(dvrCommand const&)
{
    return false;
}

bool dvrCore::serialWrite(dvrCommand const&)
{
    return false;
}

void dvrCore::email(dvrCommand const&)
{
}

bool dvrCore::add(dvrCommand const&)
{
    return false;
}

bool dvrCore::addParent(dvrCommand const&)
{
    return false;
}

bool dvrCore::del(dvrCommand const&)
{
    return false;
}

bool dvrCore::pressButton(dvrCommand const&)
{
    return false;
}

bool dvrCore::hasRights(dvr::UString const& right) const
{
    if (dvr::LoginState::current().forceAdminMode || isGodMode())
        return true;
    dvrSharedObject<dvrUser const> const user = getCurrentUser();
    return user && user->canDo(right);
}

dvrSharedObject<dvrUser const> dvrCore::getCurrentUser() const
{
    return dvrUser::getLoggedIn(dvr::LoginState::current());
}

bool dvrCore::isGodMode() const
{
    return false;
}

bool dvrCore::hasObjectRights(dvrCommand const& command) const
{
    dvr::UString const& verb = command.command;
    bool const objectVerb =
        verb == dvr::UString("add") || verb == dvr::UString("addparent") || verb == dvr::UString("del");
    bool const objectSet = verb == dvr::UString("set") && isListObjectKind(command.param[0]);
    if (!objectVerb && !objectSet)
        return true;
    return hasRights("c_setup");
}

bool dvrCore::deviceIsCamera(dvr::UString const&) const
{
    return false;
}
