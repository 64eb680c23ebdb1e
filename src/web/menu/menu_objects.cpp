// The settings menu's view of the live system.
#include "web/menu/menu_objects.h"

#include "devices/camera.h"
#include "devices/device.h"
#include "devices/device_services.h"
#include "objects/core_services.h"
#include "objects/object.h"
#include "users/directory.h"
#include "users/group.h"
#include "users/group_manager.h"
#include "users/user.h"

#include <wx/translation.h>

#include <string>

namespace webmenu {

// The first camera that matches settles the answer: the rights are asked for the name of the
// camera found, not for the text given, so a legacy name leads to the same check. A listed object
// that matches but is no dvrCamera gives an empty handle as well.
dvrSharedObject<dvrCamera> camera(dvr::UString const& name)
{
    // The empty text is settled before any name is compared, so its answer does not depend on how
    // nameMatches treats an empty name.
    if (name.empty())
        return {};
    // A camera the login may not see is answered as one that does not exist, whoever names its id.
    for (dvrSharedObject<dvrObject> const& object : dvr::directory().cameras())
        if (object && object->nameMatches(name))
            return dvr::loginHasCamRights(object->getName()) ? object.dynamicCast<dvrCamera>() : dvrSharedObject<dvrCamera>();
    return {};
}

dvrSharedObject<dvrDevice> device(dvr::UString const& name)
{
    if (name.empty())
        return {};
    dvrSharedObject<dvrDevice> const found = dvr::directory().device(name).dynamicCast<dvrDevice>();
    // A network camera is its own device: hidden as the camera is.
    if (found && found.dynamicCast<dvrCamera>() && !dvr::loginHasCamRights(found->getName()))
        return {};
    return found;
}

// Compares the name exactly, without nameMatches, so a legacy name does not count here. The object
// may be of any kind; callers cast it to the kind they edit.
dvrSharedObject<dvrObject> object(dvr::UString const& id)
{
    for (dvrSharedObject<dvrObject> const& candidate : dvr::deviceServices().objects())
        if (candidate && candidate->getName() == id)
            return candidate;
    return {};
}

dvrSharedObject<dvrUser> user(dvr::UString const& id)
{
    if (id.empty())
        return {};
    for (dvrSharedObject<dvrUser> const& listed : dvr::directory().users())
        if (listed && listed->nameMatches(id))
            return listed;
    return {};
}

std::vector<std::shared_ptr<dvrGroup>> groups()
{
    // The shared pointer holds the manager while its groups are read. Without a manager the list
    // is empty, and the groups submenu simply has no entries.
    std::shared_ptr<dvrGroupManager> const manager = dvr::directory().groupManagerOf(dvr::deviceServices().core());
    return manager ? manager->groups() : std::vector<std::shared_ptr<dvrGroup>>();
}

std::shared_ptr<dvrGroup> group(dvr::UString const& name)
{
    std::shared_ptr<dvrGroupManager> const manager = dvr::directory().groupManagerOf(dvr::deviceServices().core());
    return manager ? manager->group(name) : std::shared_ptr<dvrGroup>();
}

WebMenuIcon picture(char const* file)
{
    return WebMenuIcon{dvr::UString::fromUTF8(file), dvr::Icon::Style::Single};
}

WebMenuIcon sprite(char const* sheet, int index)
{
    std::string name = sheet;
    // Cuts at the last dot: "button_sprite_16.png" with index 30 becomes "button_sprite_16", then
    // "button_sprite_16[30].png". A name without a dot stays whole, since rfind then gives npos
    // and substr takes everything.
    name = name.substr(0, name.rfind('.'));
    return WebMenuIcon{dvr::UString::fromUTF8(name + "[" + std::to_string(index) + "].png"), dvr::Icon::Style::Sheet};
}

dvr::UString translated(char const* english)
{
    return dvr::UString::fromWX(wxGetTranslation(english));
}

} // namespace webmenu
