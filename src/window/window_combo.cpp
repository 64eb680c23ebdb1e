// WindowCombo: its options, its current text and their XML.
#include "window/window_combo.h"

#include "xml/xml_element.h"

#include <libxml/tree.h>

// Supplies a drop-down's part of the XML that the base's toXml builds: confs gives the current
// text as an attribute, onAddXml the suggestions as child nodes. Options are kept in insertion
// order, and an id added twice is written twice.
WindowCombo::WindowCombo(WindowElement* parent, dvr::UString const& id) : WindowInput(parent, id)
{
}

WindowCombo::~WindowCombo() = default;

dvr::UString WindowCombo::name() const
{
    return dvr::US("combo");
}

WindowElement::Attributes WindowCombo::confs() const
{
    return {{dvr::US("selected"), selected}};
}

void WindowCombo::onAddXml(_xmlNode* node) const
{
    for (Option const& option : m_options) {
        _xmlNode* const child = XMLElement::newNode(dvr::US("option"));
        XMLElement::addAttribute(child, dvr::US("id"), option.id);
        XMLElement::addAttribute(child, dvr::US("label"), option.label);
        // Linking hands the child to the tree, which frees it together with node.
        xmlAddChild(node, child);
    }
}

void WindowCombo::addOption(dvr::UString const& id, dvr::UString const& label)
{
    m_options.push_back({id, label});
}

void WindowCombo::setOptions(std::vector<Option> const& options)
{
    m_options = options;
    // The options are child nodes, so there is no attribute to name here.
    onModified({});
}
