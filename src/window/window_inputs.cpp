// The small input elements: tags, attributes and setters.
#include "window/window_inputs.h"

namespace {

dvr::UString inputDecimal(int value)
{
    return dvr::UString() << value;
}

} // namespace

WindowNumber::WindowNumber(WindowElement* parent, dvr::UString const& id, dvr::UString const& label, int min, int max)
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

void WindowButton::setLabel(dvr::UString const& label)
{
    if (label == m_label)
        return;
    m_label = label;
    onModified({});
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
    case NoControl:
        break;
    case Submit:
        attributes[dvr::US("controltype")] = dvr::US("submit");
        break;
    case Refresh:
        attributes[dvr::US("controltype")] = dvr::US("refresh");
        break;
    default:
        attributes[dvr::US("controltype")] = dvr::US("close");
        break;
    }
    return attributes;
}

WindowSlider::WindowSlider(WindowElement* parent, dvr::UString const& id, dvr::UString const& label, int min, int max)
    : WindowInput(parent, id), m_label(label), m_min(min), m_max(max)
{
}

WindowSlider::~WindowSlider() = default;

dvr::UString WindowSlider::name() const
{
    return dvr::US("slider");
}

WindowElement::Attributes WindowSlider::confs() const
{
    return {{dvr::US("label"), m_label},
            {dvr::US("min"), inputDecimal(m_min)},
            {dvr::US("max"), inputDecimal(m_max)},
            {dvr::US("value"), inputDecimal(m_value)}};
}

void WindowSlider::setValue(int value)
{
    m_value = value;
    onModified({});
}

WindowCheckBox::WindowCheckBox(WindowElement* parent, dvr::UString const& id, dvr::UString const& label, bool checked)
    : WindowInput(parent, id), m_label(label), m_checked(checked)
{
}

WindowCheckBox::~WindowCheckBox() = default;

dvr::UString WindowCheckBox::name() const
{
    return dvr::US("checkbox");
}

WindowElement::Attributes WindowCheckBox::confs() const
{
    Attributes attributes{{dvr::US("label"), m_label}};
    if (m_checked)
        attributes[dvr::US("checked")] = dvr::US("true");
    return attributes;
}

void WindowCheckBox::setIsChecked(bool checked)
{
    m_checked = checked;
    onModified({});
}

WindowColor::WindowColor(WindowElement* parent, dvr::UString const& id, dvr::UString const& value)
    : WindowInput(parent, id), m_value(value)
{
}

WindowColor::~WindowColor() = default;

dvr::UString WindowColor::name() const
{
    return dvr::US("color");
}

WindowElement::Attributes WindowColor::confs() const
{
    return {{dvr::US("value"), m_value}};
}
