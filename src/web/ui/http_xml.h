// httpXml: the builders of the small XML documents the web pages send to be rendered by a stylesheet
// or a page script: the system menu (greeting, links, main buttons) and the live menu of the live
// view page (cameras, picture size, grid layout, camera switching, refresh interval, picture quality,
// streaming mode, information overlay, full screen).
#pragma once

#include "runtime/shared_object.h"
#include "text/ustring.h"
#include "tools/geometry.h"

#include <vector>

struct _xmlDoc;
struct _xmlNode;
class dvrUser;

namespace httpXml {

// One grid layout of the live view.
struct Layout {
    int rows = 1;
    int cols = 1;
    bool operator==(Layout const&) const = default;
};

// Item flags of the system menu.
constexpr int sc_logoutLink = 4;
constexpr int sc_restartButton = 8;
constexpr int sc_systemErrorsButton = 32;

// Each appends its element to parent: "topic" (text, color), "link" (id, name, color), "button"
// (id, name, icon, and selected="true" when selected).
void addTopic(_xmlNode* parent, dvr::UString const& text, dvr::UString const& color);
void addLink(_xmlNode* parent, dvr::UString const& id, dvr::UString const& name, dvr::UString const& color);
void addButton(_xmlNode* parent, dvr::UString const& id, dvr::UString const& name, dvr::UString const& icon,
               bool selected);

// A new document (the caller frees it): "systemMenu" with "topicParts" (the greeting "Welcome, %s"
// with the user's label coloured apart; "Welcome" without a user), "links" ("feedback", "info",
// "logout" with sc_logoutLink) and "buttons" ("live", "multiplexer", "settings", each marked
// selected by its flag, "gallery", "log", "systemerrors" with sc_systemErrorsButton and "restart"
// with sc_restartButton). Texts are translated when built; ids and icons never are. Any thread.
_xmlDoc* createSystemMenu(dvrSharedObject<dvrUser> const& user, bool settingsSelected, bool liveSelected,
                          bool multiplexerSelected, int flags);

// The live menu's elements. The create functions return a detached element the caller attaches; the
// add functions append theirs as the last child of parent and return it. Attributes in this order:
// "submenu": id, title, multiselectable="true" only when set, icon only when not empty.
_xmlNode* createLiveSubMenu(dvr::UString const& id, dvr::UString const& title, dvr::UString const& icon,
                            bool multiselectable);
_xmlNode* addLiveSubMenu(_xmlNode* parent, dvr::UString const& id, dvr::UString const& title, dvr::UString const& icon,
                         bool multiselectable);
// "menuitem": value only when not empty, title always (even empty), icon and type only when not empty.
_xmlNode* createMenuItem(dvr::UString const& value, dvr::UString const& title, dvr::UString const& icon,
                         dvr::UString const& type);
// As createMenuItem, except that an empty title is replaced by the value.
_xmlNode* addMenuItem(_xmlNode* parent, dvr::UString const& value, dvr::UString const& title, dvr::UString const& icon,
                      dvr::UString const& type);
// Adds selected="true" as the element's last attribute, without looking for one already there.
void selectMenuItem(_xmlNode* element);
// A "grid" item titled rows "x" cols (2 rows and 3 columns give "2x3"), then "rows" and "cols".
_xmlNode* addGridMenuItem(_xmlNode* parent, int rows, int cols);
// A "size" item with the title given, or width "x" height when it is empty, then "width" and "height"
// in either case.
_xmlNode* addSizeMenuItem(_xmlNode* parent, math::Size_template<int> const& size, dvr::UString const& title);

// A new document (the caller frees it): "menu" id="livemenu" titled with the product name, holding
// the submenus "cameras" (every enabled camera of this recorder that the calling thread's login may
// see, all selected), "size", "layout" (one grid item per layout in the order given, the first
// selected; none with an empty list), "timeout", "interval", "quality", "mode" ("jpegmode", and the
// two RTSP modes only when rtspAvailable) and "info", then the item "fullscreen". Texts are translated
// when built; ids, values, icons, numbers and camera labels never are. Works on its own copy of the
// camera list; any thread.
_xmlDoc* getLiveMenu(std::vector<Layout> const& layouts, bool rtspAvailable);

} // namespace httpXml
