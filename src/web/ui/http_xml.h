// httpXml: the builders of the small XML documents the web pages send to be rendered by a stylesheet:
// the system menu (greeting, links, main buttons).
#pragma once

#include "runtime/shared_object.h"
#include "text/ustring.h"

struct _xmlDoc;
struct _xmlNode;
class dvrUser;

namespace httpXml {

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

} // namespace httpXml
