// WebSubmenu: rebuilding, XML, search, clicks and the climb of open requests.
#include "web/menu/web_submenu.h"

#include "window/window.h"
#include "xml/xml_element.h"

#include <libxml/tree.h>

#include <wx/translation.h>

WebSubmenu::WebSubmenu(dvrSharedObject<WebMenuItem> const& parent, dvr::UString const& id, dvr::UString const& title,
                       std::optional<WebMenuIcon> const& icon, bool broken)
    : WebMenuItem(parent, id, title, icon, broken)
{
}

WebSubmenu::~WebSubmenu() = default;

dvr::UString WebSubmenu::name() const
{
    return dvr::US("submenu");
}

_xmlNode* WebSubmenu::toXml() const
{
    _xmlNode* const node = WebMenuItem::toXml();
    if (m_showAdd) {
        XMLElement::addAttribute(node, dvr::US("showadd"), dvr::US("true"));
        XMLElement::addAttribute(node, dvr::US("add_"), dvr::UString::fromWX(wxGetTranslation("Add")));
    }
    for (dvrSharedObject<WebMenuItem> const& child : *children())
        xmlAddChild(node, child->toXml());
    return node;
}

void WebSubmenu::refresh()
{
    Mutator mutator(m_children);
    mutator->clear();
    try {
        doRefresh(mutator);
    } catch (...) {
        mutator.detach();
        throw;
    }
    mutator.detach();
}

dvrSharedObject<WebSubmenu> WebSubmenu::submenu(dvr::UString const& id) const
{
    for (dvrSharedObject<WebMenuItem> const& child : *children()) {
        dvrSharedObject<WebSubmenu> const below = child.dynamicCast<WebSubmenu>();
        if (!below)
            continue;
        if (below->id() == id)
            return below;
        if (dvrSharedObject<WebSubmenu> found = below->submenu(id))
            return found;
    }
    return {};
}

void WebSubmenu::click(dvr::UString const& id)
{
    onClicked(id);
}

void WebSubmenu::clickAdd()
{
    onAddClicked();
}

void WebSubmenu::requestOpen(Window* window)
{
    onRequestOpen(window);
}

void WebSubmenu::requestOpen(dvr::UString const& url)
{
    onRequestOpen(url);
}

void WebSubmenu::doRefresh(Mutator&)
{
}

void WebSubmenu::onRequestOpen(Window* window)
{
    if (dvrSharedObject<WebSubmenu> const parent = parentSubmenu())
        parent->onRequestOpen(window);
    else
        delete window;
}

void WebSubmenu::onRequestOpen(dvr::UString const& url)
{
    if (dvrSharedObject<WebSubmenu> const parent = parentSubmenu())
        parent->onRequestOpen(url);
}

void WebSubmenu::onClicked(dvr::UString const&)
{
}

void WebSubmenu::onAddClicked()
{
}

void WebSubmenu::onOkClicked()
{
}

dvrSharedObject<WebSubmenu> WebSubmenu::parentSubmenu() const
{
    dvrSharedObject<WebMenuItem> const above = parent().get();
    return above ? above.dynamicCast<WebSubmenu>() : dvrSharedObject<WebSubmenu>();
}
