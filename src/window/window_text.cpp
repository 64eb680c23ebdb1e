// The static texts: tags, attributes and the text's setters.
#include "window/window_text.h"

// Supplies the tags and attributes of a window's static texts. WindowText can change: its setters
// store the new state and call onModified, and confs() reads that state whenever it is asked. The
// tooltip and topic return a text fixed at construction, and the line break adds no attributes of
// its own.
WindowText::WindowText(WindowElement* parent, dvr::UString const& id, dvr::UString const& text)
    : WindowElement(parent, id), m_text(text)
{
}

WindowText::~WindowText() = default;

dvr::UString WindowText::name() const
{
    return dvr::US("text");
}

WindowElement::Attributes WindowText::confs() const
{
    Attributes attributes;
    attributes[dvr::US("text")] = m_text;
    // No default case: a new Type needs its own case here, or its "type" attribute is missing.
    switch (m_type) {
    case Normal:
        attributes[dvr::US("type")] = dvr::US("normal");
        break;
    case Plain:
        attributes[dvr::US("type")] = dvr::US("plain");
        break;
    case Error:
        attributes[dvr::US("type")] = dvr::US("error");
        break;
    case Topic:
        attributes[dvr::US("type")] = dvr::US("topic");
        break;
    }
    return attributes;
}

void WindowText::setText(dvr::UString const& text)
{
    // Stored before the signal, so a listener that reads back sees the new text.
    m_text = text;
    onModified({});
}

void WindowText::setType(Type type)
{
    m_type = type;
    onModified({});
}

WindowTooltip::WindowTooltip(WindowElement* parent, dvr::UString const& id, dvr::UString const& text)
    : WindowElement(parent, id), m_text(text)
{
}

WindowTooltip::~WindowTooltip() = default;

dvr::UString WindowTooltip::name() const
{
    return dvr::US("tooltip");
}

WindowElement::Attributes WindowTooltip::confs() const
{
    return {{dvr::US("text"), m_text}};
}

// The empty id goes to the base, as headings are not addressed singly.
WindowTopic::WindowTopic(WindowElement* parent, dvr::UString const& text)
    : WindowElement(parent, {}), m_text(text)
{
}

WindowTopic::~WindowTopic() = default;

dvr::UString WindowTopic::name() const
{
    return dvr::US("topic");
}

WindowElement::Attributes WindowTopic::confs() const
{
    // The key is "topic", unlike the "text" of the other two.
    return {{dvr::US("topic"), m_text}};
}

WindowLineBreak::WindowLineBreak(WindowElement* parent) : WindowElement(parent, {}) {}

WindowLineBreak::~WindowLineBreak() = default;

dvr::UString WindowLineBreak::name() const
{
    return dvr::US("linebreak");
}
