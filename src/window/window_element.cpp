// WindowElement: identity, flags, XML form, browser input and modification events of an element.
#include "window/window_element.h"

#include "text/message_text.h"
#include "window/web_call_request_event.h"
#include "window/window.h"
#include "window/window_call_channel.h"
#include "window/window_element_events.h"
#include "window/window_events.h"
#include "xml/xml_element.h"

#include <wx/translation.h>

// Carries what window elements have in common: identity, flags, XML form and the events raised for
// input and changes. An element without a parent creates a call channel and its descendants share
// it, while each element has a life token of its own that its destructor ends. Setters store their
// value and then raise KEVT_MODIFIED; click and change raise events for browser input. toXml
// builds the node from the virtual name, onAddXml and confs, so a subclass overrides those and not
// the assembly.
WindowElement::WindowElement(WindowElement* parent, dvr::UString const& id)
    : m_parent(parent), m_id(id),
      m_calls(parent != nullptr ? parent->m_calls : std::make_shared<WindowCallChannel>()),
      m_life(std::make_shared<WindowElementLife>())
{
}

WindowElement::~WindowElement()
{
    // A delivery to the observer part may be calling call on another thread: wait for it before the
    // channel and the life token go.
    detachNotifiers();
    m_life->end();
}

WindowElement::Attributes WindowElement::confs() const
{
    return {};
}

void WindowElement::onReply(WebWindowReply*) {}

std::int32_t WindowElement::refreshRate() const
{
    return 0;
}

void WindowElement::refresh() {}

void WindowElement::onAddXml(_xmlNode*) const {}

void WindowElement::onChange(dvr::UString const&) {}

// Climbs to the topmost ancestor and returns it if it is a Window. The result is null for an
// element without a parent, even if that element is itself a Window, and also when the chain ends
// in some other kind of element.
Window* WindowElement::window() const
{
    if (m_parent == nullptr)
        return nullptr;
    WindowElement* root = m_parent;
    while (root->m_parent != nullptr)
        root = root->m_parent;
    return dynamic_cast<Window*>(root);
}

dvr::UString WindowElement::toString(State state)
{
    switch (state) {
    case StateHighlight:
        return dvr::US("highlight");
    case StateError:
        return dvr::US("error");
    case StateSuccess:
        return dvr::US("success");
    // StateNone ends here; toXml tests for it first, so it writes no empty state attribute.
    default:
        return {};
    }
}

void WindowElement::click(dvr::UString const& value)
{
    KWindowElementEvent event(KEVT_CLICKED, m_id);
    event.setValue(value);
    ProcessEvent(event);
}

void WindowElement::change(dvr::UString const& value)
{
    // The subclass hook runs before the event, so handlers of KEVT_CHANGED see the element after
    // its own reaction. The event carries the text passed in, whatever the hook did with it.
    onChange(value);
    KWindowElementEvent event(KEVT_CHANGED, m_id);
    event.setValue(value);
    ProcessEvent(event);
}

void WindowElement::setHidden(bool hidden)
{
    m_hidden = hidden;
    raiseFlagChange(&KWindowElementModifiedEvent::hiddenChanged);
}

void WindowElement::setBusy(bool busy)
{
    m_busy = busy;
    raiseFlagChange(&KWindowElementModifiedEvent::busyChanged);
}

void WindowElement::setDisabled(bool disabled)
{
    m_disabled = disabled;
    raiseFlagChange(&KWindowElementModifiedEvent::disabledChanged);
}

void WindowElement::setState(State state)
{
    m_state = state;
    raiseFlagChange(&KWindowElementModifiedEvent::stateChanged);
}

void WindowElement::setStyle(Style style)
{
    m_style = style;
    // With an empty name and no flag set, the event tells listeners that this element changed but
    // not what.
    onModified({});
}

void WindowElement::setSilent(bool silent)
{
    m_silent = silent;
    onModified({});
}

void WindowElement::onModified(dvr::UString const& attribute)
{
    KWindowElementModifiedEvent event(KEVT_MODIFIED, m_id);
    event.attribute = attribute;
    ProcessEvent(event);
}

// The member pointer selects the one flag of the event to set, so the four setters share this
// code. The event names the kind of change and not the new value, and it is raised even when the
// value stayed the same.
void WindowElement::raiseFlagChange(bool KWindowElementModifiedEvent::*flag)
{
    KWindowElementModifiedEvent event(KEVT_MODIFIED, m_id);
    event.*flag = true;
    ProcessEvent(event);
}

_xmlNode* WindowElement::toXml() const
{
    _xmlNode* const node = XMLElement::newNode(name());
    onAddXml(node);
    Attributes attributes = confs();
    dvr::UString const on = dvr::US("true");
    // The shared attributes are set after confs, so they replace an entry of the same name from a
    // subclass. A flag that is off is left out: a hidden element with id "a" and nothing else set
    // gets id="a" and hidden="true".
    if (!m_id.empty())
        attributes[dvr::US("id")] = m_id;
    if (m_state != StateNone)
        attributes[dvr::US("state")] = toString(m_state);
    if (m_silent)
        attributes[dvr::US("silent")] = on;
    if (m_disabled)
        attributes[dvr::US("disabled")] = on;
    if (m_style == StyleLoginScreen)
        attributes[dvr::US("style")] = dvr::US("loginscreen");
    else if (m_style == StyleBorderless)
        attributes[dvr::US("style")] = dvr::US("borderless");
    if (m_busy)
        attributes[dvr::US("busy")] = on;
    if (m_hidden)
        attributes[dvr::US("hidden")] = on;
    for (auto const& [attributeName, value] : attributes)
        XMLElement::addAttribute(node, attributeName, value);
    return node;
}

bool WindowElement::call(std::function<void()> const& function)
{
    // Pairing the function with the life token ties the queued request to this element, whose
    // destructor ends that token.
    WebCallRequestEvent const request(m_life, function);
    return m_calls->post(request);
}

dvr::UString WindowElement::usa_(dvr::UString const& text)
{
    wxString const& original = text.getWX();
    // The lookup needs the text with its ampersands, since a catalog is keyed by the exact source
    // text; they are stripped from the result only. Without a translations object the original
    // text is used.
    wxString const translated = wxTranslations::Get() != nullptr ? wxGetTranslation(original) : original;
    return st::stripAmpersand(dvr::UString::fromWX(translated));
}
