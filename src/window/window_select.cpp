// WindowSelect: its choices, its selection and their XML.
#include "window/window_select.h"

#include "xml/xml_element.h"

#include <libxml/tree.h>

#include <algorithm>

// Holds a list of choices and, apart from it, a list of selected ids; the two meet only when
// onAddXml writes them. Filling the list raises no modification, while replacing it through
// setChoices does.
WindowSelect::WindowSelect(WindowElement* parent, dvr::UString const& id) : WindowInput(parent, id)
{
}

WindowSelect::~WindowSelect() = default;

dvr::UString WindowSelect::name() const
{
    return dvr::US("select");
}

void WindowSelect::onAddXml(_xmlNode* node) const
{
    dvr::UString const on = dvr::US("true");
    for (Choice const& choice : m_choices) {
        _xmlNode* const child = XMLElement::newNode(dvr::US("choice"));
        XMLElement::addAttribute(child, dvr::US("id"), choice.id);
        XMLElement::addAttribute(child, dvr::US("label"), choice.label);
        if (choice.disabled)
            XMLElement::addAttribute(child, dvr::US("disabled"), on);
        // The mark is worked out by id on each write, so a selected id without a choice marks
        // nothing until such a choice is added.
        if (std::find(m_selected.begin(), m_selected.end(), choice.id) != m_selected.end())
            XMLElement::addAttribute(child, dvr::US("selected"), on);
        // Linking the child hands it to the parent's tree, which frees it.
        xmlAddChild(node, child);
    }
}

void WindowSelect::addChoice(dvr::UString const& id, dvr::UString const& label, bool disabled, bool selected)
{
    m_choices.push_back({id, label, disabled});
    if (selected)
        setSelected(id);
}

void WindowSelect::setSelected(dvr::UString const& id)
{
    m_selected.assign(1, id);
}

void WindowSelect::setChoices(std::vector<Choice> const& choices)
{
    m_choices = choices;
    onModified({});
}
