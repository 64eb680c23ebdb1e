// WindowProgressBar: tag, attribute and setters.
#include "window/window_progress_bar.h"

// Keeps a progress bar whose attributes carry just the indeterminate flag, fixed at construction.
// The maximum and value start at 0 and stay out of confs(); their setters call onModified with an
// empty attribute.
WindowProgressBar::WindowProgressBar(WindowElement* parent, dvr::UString const& id, bool indeterminate)
    : WindowElement(parent, id), m_indeterminate(indeterminate)
{
}

WindowProgressBar::~WindowProgressBar() = default;

dvr::UString WindowProgressBar::name() const
{
    return dvr::US("progressbar");
}

WindowElement::Attributes WindowProgressBar::confs() const
{
    return {{dvr::US("indeterminate"), dvr::UString::fromUTF8(dvr::boolString(m_indeterminate))}};
}

void WindowProgressBar::setMax(int max)
{
    // A first setMax(0) raises nothing, since m_max starts at 0.
    if (max == m_max)
        return;
    m_max = max;
    onModified({});
}

void WindowProgressBar::setValue(int value)
{
    if (value == m_value)
        return;
    m_value = value;
    onModified({});
}
