// WindowProgressBar: a progress bar of a window.
#pragma once

#include "window/window_element.h"

// "progressbar" with the attribute "indeterminate" ("true"/"false"). Its maximum and value are not
// part of the XML: the page sends them after setMax or setValue, which raise a modification only
// when the number differs. Nothing is clamped.
class WindowProgressBar : public WindowElement {
public:
    WindowProgressBar(WindowElement* parent, dvr::UString const& id, bool indeterminate);
    ~WindowProgressBar() override;

    dvr::UString name() const override;
    Attributes confs() const override;

    bool isIndeterminate() const { return m_indeterminate; }
    int max() const { return m_max; }
    int value() const { return m_value; }
    void setMax(int max);
    void setValue(int value);

private:
    bool const m_indeterminate;
    int m_max = 0;
    int m_value = 0;
};
