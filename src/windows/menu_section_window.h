// MenuSectionWindow: the page a heading of the settings menu opens when the heading has no settings
// of its own: its title and a short text on what the heading's entries are for.
#pragma once

#include "window/window.h"

// Made by a submenu of the settings menu on the page's thread and owned by the page that opens it.
// The window id is the submenu's id followed by "overview"; menuId() names the submenu, whose heading
// the page marks as selected while the window is shown. States no right: it shows no settings.
class MenuSectionWindow : public Window {
public:
    // The title and text as shown (callers translate).
    MenuSectionWindow(dvr::UString const& menuId, dvr::UString const& title, dvr::UString const& text);
    ~MenuSectionWindow() override;

    dvr::UString const& menuId() const { return m_menuId; }
    // The text the window shows.
    dvr::UString const& text() const { return m_text; }

private:
    dvr::UString const m_menuId;
    dvr::UString const m_text;
};
