// WebMenuItem: an entry's XML and the entry of a camera.
#include "web/menu/web_menu_item.h"

#include "devices/camera.h"
#include "xml/xml_element.h"

WebMenuItem::WebMenuItem(dvrSharedObject<WebMenuItem> const& parent, dvr::UString const& id, dvr::UString const& title,
                         std::optional<WebMenuIcon> const& icon, bool broken)
    : m_parent(parent), m_id(id), m_title(title), m_icon(icon), m_broken(broken)
{
}

WebMenuItem::~WebMenuItem() = default;

dvr::UString WebMenuItem::name() const
{
    return dvr::US("menuitem");
}

_xmlNode* WebMenuItem::toXml() const
{
    _xmlNode* const node = XMLElement::newNode(name());
    XMLElement::addAttribute(node, dvr::US("id"), m_id);
    XMLElement::addAttribute(node, dvr::US("title"), m_title);
    if (m_icon) {
        XMLElement::addAttribute(node, dvr::US("icon"), m_icon->name);
        if (m_icon->style == dvr::Icon::Style::Sheet)
            XMLElement::addAttribute(node, dvr::US("icon-class"), dvr::US("menu-mask-icon"));
    }
    if (m_broken)
        XMLElement::addAttribute(node, dvr::US("broken"), dvr::US("true"));
    return node;
}

dvrSharedObject<WebMenuItem> WebMenuItem::self() const
{
    return dvrSharedObjectContent::getSharedObject(const_cast<WebMenuItem*>(this));
}

dvrSharedObject<WebMenuItem> WebMenuItem::toMenuItem(dvrSharedObject<WebMenuItem> const& parent,
                                                     dvrCamera const* camera)
{
    if (camera == nullptr)
        return {};
    return dvrSharedObject<WebMenuItem>(new WebMenuItem(parent, camera->getName(), camera->getLabel(),
                                                        WebMenuIcon{dvr::US("camera.png"), dvr::Icon::Style::Single},
                                                        camera->isBroken()));
}
