// The text inputs: tags, attributes, setters and what they keep of the browser's edits.
#include "window/window_text_input.h"

namespace {

// Keeps the text of single-line inputs, passwords and text areas in step with both sides. An edit
// from the browser arrives through onChange, which only stores it; a change by the program goes
// through a setter, which stores it and then calls onModified. confs() turns the current state
// into attributes, with numbers written in decimal by this helper.
dvr::UString textDecimal(int value)
{
    return dvr::UString() << value;
}

} // namespace

WindowTextInput::WindowTextInput(WindowElement* parent, dvr::UString const& id, dvr::UString const& value,
                                 dvr::UString const& placeholder)
    : WindowInput(parent, id), m_value(value), m_placeholder(placeholder)
{
}

WindowTextInput::~WindowTextInput() = default;

dvr::UString WindowTextInput::name() const
{
    return dvr::US("textinput");
}

WindowElement::Attributes WindowTextInput::confs() const
{
    // The value comes from the virtual shownValue(), not from m_value, so that a derived input can
    // hide it while sharing the rest of the attributes.
    Attributes attributes{{dvr::US("label"), m_label},
                          {dvr::US("value"), shownValue()},
                          {dvr::US("placeholder"), m_placeholder},
                          {dvr::US("size"), textDecimal(m_size)}};
    // This flag and the two after it are written only when set; a missing attribute means false.
    if (m_isSubmit)
        attributes[dvr::US("controltype")] = dvr::US("submit");
    if (m_readOnly)
        attributes[dvr::US("readonly")] = dvr::US("true");
    if (m_constantChangeUpdates)
        attributes[dvr::US("constantChangeUpdates")] = dvr::US("true");
    return attributes;
}

void WindowTextInput::onChange(dvr::UString const& value)
{
    // No modification is raised, since the browser that sent the value already shows it.
    m_value = value;
}

dvr::UString WindowTextInput::shownValue() const
{
    return m_value;
}

void WindowTextInput::setLabel(dvr::UString const& label)
{
    m_label = label;
    onModified({});
}

void WindowTextInput::setValue(dvr::UString const& value)
{
    // Unlike onChange, this has to signal, because the new text comes from the program.
    m_value = value;
    onModified({});
}

void WindowTextInput::setIsSubmit(bool isSubmit)
{
    m_isSubmit = isSubmit;
    onModified({});
}

void WindowTextInput::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    onModified({});
}

void WindowTextInput::setSize(int size)
{
    m_size = size;
    onModified({});
}

void WindowTextInput::setConstantChangeUpdates(bool constantChangeUpdates)
{
    m_constantChangeUpdates = constantChangeUpdates;
    onModified({});
}

WindowPassword::WindowPassword(WindowElement* parent, dvr::UString const& id, dvr::UString const& label,
                               dvr::UString const& placeholder)
    : WindowTextInput(parent, id, {}, placeholder)
{
    // The base constructor takes no label, so it is set afterwards, which also raises a
    // modification.
    setLabel(label);
}

WindowPassword::~WindowPassword() = default;

dvr::UString WindowPassword::name() const
{
    return dvr::US("password");
}

dvr::UString WindowPassword::shownValue() const
{
    // Always empty, so a typed password is kept in m_value by the inherited onChange but is not
    // written back into the page's XML.
    return {};
}

WindowTextArea::WindowTextArea(WindowElement* parent, dvr::UString const& id, dvr::UString const& text, int width,
                               int rows, bool readOnly)
    : WindowInput(parent, id), m_text(text), m_width(width), m_rows(rows), m_readOnly(readOnly)
{
}

WindowTextArea::~WindowTextArea() = default;

dvr::UString WindowTextArea::name() const
{
    return dvr::US("textarea");
}

WindowElement::Attributes WindowTextArea::confs() const
{
    Attributes attributes{
        {dvr::US("text"), m_text}, {dvr::US("width"), textDecimal(m_width)}, {dvr::US("rows"), textDecimal(m_rows)}};
    if (m_readOnly)
        attributes[dvr::US("readonly")] = dvr::US("true");
    return attributes;
}

void WindowTextArea::onChange(dvr::UString const& value)
{
    // Stores the edit without a signal, as the single-line input does; the next confs() writes the
    // edited text.
    m_text = value;
}

void WindowTextArea::setText(dvr::UString const& text)
{
    m_text = text;
    onModified({});
}
