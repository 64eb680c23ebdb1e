// WebMenuItem: one entry of the settings menu tree, with its XML form; WebMenuIcon, the picture an
// entry shows.
#pragma once

#include "image/icon.h"
#include "runtime/shared_object.h"
#include "runtime/weak_shared_object.h"
#include "text/ustring.h"

#include <optional>

class dvrCamera;
struct _xmlNode;

// The built-in picture of an entry, by the name under which the HTTP server serves it ("camera.png";
// a frame of a picture sheet as "sprite_16[6].png") and its style (the sheets and their frames are
// Sheet, single pictures Single). A plain value; the layers above make it from their resource files.
struct WebMenuIcon {
    dvr::UString name;
    dvr::Icon::Style style = dvr::Icon::Style::Single;
};

// An entry, immutable once made, always held through a dvrSharedObject: children strongly by the
// list of their submenu, the parent weakly. Made and read on the thread of the page that owns the
// menu; a snapshot of a child list may be read on any thread while its entries are not changed.
class WebMenuItem : public dvrSharedObjectContent {
public:
    // The parent is kept weakly; the other values as given (the title as shown: callers translate).
    WebMenuItem(dvrSharedObject<WebMenuItem> const& parent, dvr::UString const& id, dvr::UString const& title,
                std::optional<WebMenuIcon> const& icon, bool broken);
    WebMenuItem(WebMenuItem const&) = delete;
    WebMenuItem& operator=(WebMenuItem const&) = delete;
    virtual ~WebMenuItem();

    // The XML tag: "menuitem".
    virtual dvr::UString name() const;
    // A detached element (the caller owns it) named name(), without text, with "id" and "title"
    // (always, also when empty), then with an icon "icon" (its name) and, for a sheet's icon,
    // "icon-class" = "menu-mask-icon", then "broken" = "true" when broken.
    virtual _xmlNode* toXml() const;

    // A handle on this entry sharing the counter of the handle that holds it; empty when none does.
    dvrSharedObject<WebMenuItem> self() const;
    // A plain entry for the camera: its name, its label, the camera picture and whether the camera
    // is broken; empty for a null camera.
    static dvrSharedObject<WebMenuItem> toMenuItem(dvrSharedObject<WebMenuItem> const& parent, dvrCamera const* camera);

    dvrWeakSharedObject<WebMenuItem> const& parent() const { return m_parent; }
    dvr::UString const& id() const { return m_id; }
    dvr::UString const& title() const { return m_title; }
    std::optional<WebMenuIcon> const& icon() const { return m_icon; }
    bool isBroken() const { return m_broken; }

private:
    dvrWeakSharedObject<WebMenuItem> const m_parent;
    dvr::UString const m_id;
    dvr::UString const m_title;
    std::optional<WebMenuIcon> const m_icon;
    bool const m_broken;
};
