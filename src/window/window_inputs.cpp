// The input elements: tags, attributes and the number's setters.
#include "window/window_inputs.h"

namespace {

dvr::UString inputDecimal(int value)
{
    return dvr::UString() << value;
}

} // namespace

WindowNumber::WindowNumber(WindowElement* parent, dvr::UString const& id, dvr::UString const& label, int min,
                           int max)
    : WindowInput(parent, id), m_label(label), m_min(min), m_max(max)
{
}

WindowNumber::~WindowNumber() = default;

dvr::UString WindowNumber::name() const
{
    return dvr::US("number");
}

WindowElement::Attributes WindowNumber::confs() const
{
    return {{dvr::US("label"), m_label},
            {dvr::US("min"), inputDecimal(m_min)},
            {dvr::US("max"), inputDecimal(m_max)},
            {dvr::US("value"), inputDecimal(m_value)}};
}

void WindowNumber::setLabel(dvr::UString const& label)
{
    m_label = label;
    onModified({});
}

void WindowNumber::setMin(int min)
{
    m_min = min;
    onModified({});
}

void WindowNumber::setMax(int max)
{
    m_max = max;
    onModified({});
}

void WindowNumber::setValue(int value)
{
    m_value = value;
    onModified({});
}

WindowFile::WindowFile(WindowElement* parent, dvr::UString const& id, dvr::UString const& accept,
                       dvr::UString const& prompt, dvr::UString const& submitText)
    : WindowInput(parent, id), m_accept(accept), m_prompt(prompt), m_submitText(submitText)
{
}

WindowFile::~WindowFile() = default;

dvr::UString WindowFile::name() const
{
    return dvr::US("file");
}

WindowElement::Attributes WindowFile::confs() const
{
    return {{dvr::US("accept"), m_accept}, {dvr::US("topic"), m_prompt}, {dvr::US("submitText"), m_submitText}};
}

WindowRadioButton::WindowRadioButton(WindowElement* parent, dvr::UString const& id, dvr::UString const& group,
                                     dvr::UString const& label, bool checked)
    : WindowInput(parent, id), m_group(group), m_label(label), m_checked(checked)
{
}

WindowRadioButton::~WindowRadioButton() = default;

dvr::UString WindowRadioButton::name() const
{
    return dvr::US("radiobutton");
}

WindowElement::Attributes WindowRadioButton::confs() const
{
    return {{dvr::US("name"), m_group},
            {dvr::US("label"), m_label},
            {dvr::US("checked"), dvr::UString::fromUTF8(dvr::boolString(m_checked))}};
}

WindowButton::WindowButton(WindowElement* parent, dvr::UString const& id, dvr::UString const& label)
    : WindowInput(parent, id), m_label(label)
{
}

WindowButton::~WindowButton() = default;

dvr::UString WindowButton::name() const
{
    return dvr::US("button");
}

WindowElement::Attributes WindowButton::confs() const
{
    Attributes attributes{{dvr::US("label"), m_label}};
    switch (m_controlType) {
    case Close:
        attributes[dvr::US("controltype")] = dvr::US("close");
        break;
    case Submit:
        attributes[dvr::US("controltype")] = dvr::US("submit");
        break;
    case Refresh:
        attributes[dvr::US("controltype")] = dvr::US("refresh");
        break;
    default:
        break;
    }
    return attributes;
}

WindowTextInput::WindowTextInput(WindowElement* parent, dvr::UString const& id, dvr::UString const& label,
                                 dvr::UString const& value, dvr::UString const& placeholder, bool submit,
                                 bool readOnly, int size, bool constantChangeUpdates)
    : WindowInput(parent, id), m_label(label), m_value(value), m_placeholder(placeholder), m_submit(submit),
      m_readOnly(readOnly), m_size(size), m_constantChangeUpdates(constantChangeUpdates)
{
}

WindowTextInput::~WindowTextInput() = default;

dvr::UString WindowTextInput::name() const
{
    return dvr::US("textinput");
}

WindowElement::Attributes WindowTextInput::confs() const
{
    Attributes attributes{{dvr::US("label"), m_label},
                          {dvr::US("value"), m_value},
                          {dvr::US("placeholder"), m_placeholder},
                          {dvr::US("size"), inputDecimal(m_size)}};
    if (m_submit)
        attributes[dvr::US("controltype")] = dvr::US("submit");
    if (m_readOnly)
        attributes[dvr::US("readonly")] = dvr::US("true");
    if (m_constantChangeUpdates)
        attributes[dvr::US("constantChangeUpdates")] = dvr::US("true");
    return attributes;
}

void WindowTextInput::setLabel(dvr::UString const& label)
{
    m_label = label;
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
