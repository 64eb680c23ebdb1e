// WebSubmenu: an entry of the settings menu tree with a child list that each rebuild replaces as a
// whole (copy-on-write), the search for a submenu by id, clicks, and open requests that climb to the
// root.
#pragma once

#include "runtime/safe_container.h"
#include "web/menu/web_menu_item.h"

#include <wx/event.h>

#include <vector>

class Window;

// The base of every submenu: concrete submenus fill the list in doRefresh, each entry made with
// self() as its parent, and answer clicks in onClicked and onAddClicked by making a window (or a
// URL) and calling onRequestOpen on themselves; the request climbs the parents to the root. Nothing
// is ever patched: every refresh makes new entries and publishes the new list, and a snapshot taken
// before keeps showing the old one.
//
// Threads: the page thread of the page that owns the menu. A rebuild holds the submenu's writer
// lock while doRefresh runs, including the rebuilds of the new child submenus it makes (parent
// before child, and the children are new objects nobody else reaches); toXml and submenu read
// snapshots and are never disturbed by a rebuild.
class WebSubmenu : public wxEvtHandler, public WebMenuItem {
public:
    using Children = std::vector<dvrSharedObject<WebMenuItem>>;
    using Mutator = dvr::SafeContainer<Children>::Mutator;

    // No "add" action, no children.
    WebSubmenu(dvrSharedObject<WebMenuItem> const& parent, dvr::UString const& id, dvr::UString const& title,
               std::optional<WebMenuIcon> const& icon, bool broken);
    ~WebSubmenu() override;

    // "submenu"
    dvr::UString name() const override;
    // The entry's element, then "showadd" = "true" and "add_" (the translated "Add") when the
    // submenu offers the add action, then each child's element in list order.
    _xmlNode* toXml() const override;

    // Rebuilds the child list: doRefresh fills a new, empty list, which then replaces the current one.
    // When doRefresh throws, what it appended so far becomes the list and the exception goes on.
    void refresh();
    // The first descendant submenu (depth first, pre-order; not this one) whose id equals the id byte
    // for byte; plain entries never match. Empty when none.
    dvrSharedObject<WebSubmenu> submenu(dvr::UString const& id) const;
    // The current child list; never empty as a handle.
    dvr::SafeContainer<Children>::Snapshot children() const { return m_children.get(); }
    bool showsAdd() const { return m_showAdd; }

    // The page's entry points: onClicked(id), onAddClicked().
    void click(dvr::UString const& id);
    void clickAdd();
    // onRequestOpen with the window (taken over) or the URL.
    void requestOpen(Window* window);
    void requestOpen(dvr::UString const& url);

protected:
    // Appends the entries of the new list; the base adds nothing.
    virtual void doRefresh(Mutator& children);
    // Pass the request to the parent submenu. When the parent is gone or is no submenu the request is
    // dropped: a window nobody took over is deleted.
    virtual void onRequestOpen(Window* window);
    virtual void onRequestOpen(dvr::UString const& url);
    // The base does nothing.
    virtual void onClicked(dvr::UString const& id);
    virtual void onAddClicked();
    virtual void onOkClicked();

    // Concrete submenus that offer the add action set it in their constructors.
    bool m_showAdd = false;

private:
    // The parent as a submenu; empty when it is gone or is no submenu.
    dvrSharedObject<WebSubmenu> parentSubmenu() const;

    dvr::SafeContainer<Children> m_children;
};
