// The live system as the settings menu and its page see it: the objects found by name, the users,
// groups and devices listed, the icons of the built-in pictures, and the translated titles.
#pragma once

#include "runtime/shared_object.h"
#include "text/ustring.h"
#include "web/menu/web_menu_item.h"

#include <memory>
#include <vector>

class dvrCamera;
class dvrDevice;
class dvrGroup;
class dvrObject;
class dvrUser;

namespace webmenu {

// The camera whose name or legacy name is the text (dvrObject::nameMatches); empty for an empty
// text, when none matches and when the calling login may not see it.
dvrSharedObject<dvrCamera> camera(dvr::UString const& name);
// The first device that answers to the text; empty when none does and when it is a camera the
// calling login may not see.
dvrSharedObject<dvrDevice> device(dvr::UString const& name);
// The object of the core's object list whose name is the id; empty when none.
dvrSharedObject<dvrObject> object(dvr::UString const& id);
// The first user of the directory's list that answers to the text; empty when none does.
dvrSharedObject<dvrUser> user(dvr::UString const& id);
// The core's permission groups, and the one with that object name (null when none).
std::vector<std::shared_ptr<dvrGroup>> groups();
std::shared_ptr<dvrGroup> group(dvr::UString const& name);

// A single built-in picture by its file name ("camera.png").
WebMenuIcon picture(char const* file);
// Frame index of a picture sheet by the sheet's file name: "sprite_32.png", 75 gives
// "sprite_32[75].png", drawn with the mask style of the sheets.
WebMenuIcon sprite(char const* sheet, int index);

// The message catalogue's text, else the English text itself.
dvr::UString translated(char const* english);

} // namespace webmenu
