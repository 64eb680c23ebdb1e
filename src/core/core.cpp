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
