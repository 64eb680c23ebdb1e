// WindowMultiChoice: choices in the XML, replacement, and the browser's switches.
#include "window/window_multi_choice.h"

#include "window/window_events.h"
#include "xml/xml_element.h"

#include <libxml/tree.h>

namespace {

dvr::UString choiceDecimal(int value)
{
    return dvr::UString() << value;
}

dvr::UString choiceValue(std::map<dvr::UString, dvr::UString> const& values, char const* key)
{
    auto const found = values.find(dvr::UString::fromUTF8(key));
    return found != values.end() ? found->second : dvr::UString();
}

} // namespace

WindowMultiChoice::WindowMultiChoice(WindowElement* parent, dvr::UString const& id, int height)
    : WindowElement(parent, id), m_height(height)
{
}

WindowMultiChoice::~WindowMultiChoice() = default;

dvr::UString WindowMultiChoice::name() const
{
    return dvr::US("multichoice");
}

WindowElement::Attributes WindowMultiChoice::confs() const
{
    Attributes attributes{{dvr::US("width"), choiceDecimal(m_width)}, {dvr::US("height"), choiceDecimal(m_height)}};
    if (m_showSelectAllButton)
        attributes[dvr::US("_selectall")] = usa_(dvr::US("Select all"));
    return attributes;
}

void WindowMultiChoice::onAddXml(_xmlNode* node) const
{
    for (Choice const& choice : m_choices) {
        _xmlNode* const child = XMLElement::newNode(dvr::US("choice"));
        XMLElement::addAttribute(child, dvr::US("id"), choice.id);
        XMLElement::addAttribute(child, dvr::US("name"), choice.name);
        if (choice.selected)
            XMLElement::addAttribute(child, dvr::US("selected"), dvr::US("true"));
        xmlAddChild(node, child);
    }
}

void WindowMultiChoice::setShowSelectAllButton(bool show)
{
    m_showSelectAllButton = show;
}

void WindowMultiChoice::addChoice(Choice const& choice)
{
    m_choices.push_back(choice);
}

void WindowMultiChoice::setChoices(std::vector<Choice> const& choices)
{
    m_choices = choices;
    onModified({});
}

void WindowMultiChoice::change(std::map<dvr::UString, dvr::UString> const& values)
{
    dvr::UString const choiceId = choiceValue(values, "id");
    bool const selected = ::atoi(choiceValue(values, "selected")) != 0;
    KWindowMultiChoiceEvent event(KEVT_MULTICHOICE_CHANGED, this, choiceId, selected);
    ProcessEvent(event);
    for (Choice& choice : m_choices) {
        if (choice.id == choiceId)
            choice.selected = selected;
    }
}

KWindowMultiChoiceEvent::KWindowMultiChoiceEvent(wxEventType eventType, wxObject* object, dvr::UString const& choiceId,
                                                 bool selected)
    : wxEvent(0, eventType), choiceId(choiceId), selected(selected)
{
    SetEventObject(object);
}
