// MenuSectionWindow: one content area with the heading's title and its text.
#include "windows/menu_section_window.h"

MenuSectionWindow::MenuSectionWindow(dvr::UString const& menuId, dvr::UString const& title, dvr::UString const& text)
    : Window(menuId + dvr::US("overview")), m_menuId(menuId), m_text(text)
{
    addContent(title, id());
    addText(text, dvr::UString());
}

MenuSectionWindow::~MenuSectionWindow() = default;
