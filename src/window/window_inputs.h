// The small input elements of a window: the number input, slider, button, check box, colour
// picker, file chooser and radio button. The text inputs are in window_text_input.h.
#pragma once

#include "window/window_input.h"

// For all of them: page thread only, like every element; no lock. A setter stores its value and
// raises a modification with an empty attribute on every call (the button's label is the one
// exception). Nothing is range-checked or validated. A change from the browser reaches the window
// only as the value of KEVT_CHANGED: these elements keep what the server last set.

// A number input: "number" with "label", "max", "min" and "value" in decimal; value 0 when made.
class WindowNumber : public WindowInput {
public:
    WindowNumber(WindowElement* parent, dvr::UString const& id, dvr::UString const& label, int min, int max);
    ~WindowNumber() override;

    dvr::UString name() const override;
    Attributes confs() const override;

    dvr::UString label() const { return m_label; }
    int min() const { return m_min; }
    int max() const { return m_max; }
    int value() const { return m_value; }
    void setLabel(dvr::UString const& label);
    void setMin(int min);
    void setMax(int max);
    void setValue(int value);

private:
    dvr::UString m_label;
    int m_min;
    int m_max;
    int m_value = 0;
};

// A slider: "slider" with "label", "max", "min" and "value" in decimal; value 0 when made. Only the
// value has a setter.
class WindowSlider : public WindowInput {
public:
    WindowSlider(WindowElement* parent, dvr::UString const& id, dvr::UString const& label, int min, int max);
    ~WindowSlider() override;

    dvr::UString name() const override;
    Attributes confs() const override;

    dvr::UString label() const { return m_label; }
    int min() const { return m_min; }
    int max() const { return m_max; }
    int value() const { return m_value; }
    void setValue(int value);

private:
    dvr::UString const m_label;
    int const m_min;
    int const m_max;
    int m_value = 0;
};

// A button: "button" with "label" and, unless the control type is NoControl, "controltype":
// "submit" (submits its content area), "refresh" (reloads the page), and "close" (closes its
// dialog) for Close and for any value outside the table.
class WindowButton : public WindowInput {
public:
    enum ControlType : std::int32_t { NoControl = 0, Close = 1, Submit = 2, Refresh = 3 };

    WindowButton(WindowElement* parent, dvr::UString const& id, dvr::UString const& label);
    ~WindowButton() override;

    dvr::UString name() const override;
    Attributes confs() const override;

    dvr::UString label() const { return m_label; }
    ControlType controlType() const { return m_controlType; }
    // Stores the type; raises nothing (button rows and dialogs set it while they are built).
    void setControlType(ControlType type) { m_controlType = type; }
    // Stores the label and raises a modification, but only when it differs (byte for byte) from the
    // current one; an equal label leaves everything as it was.
    void setLabel(dvr::UString const& label);

private:
    dvr::UString m_label;
    ControlType m_controlType = NoControl;
};

// A check box: "checkbox" with "label" and "checked" = "true" only when ticked.
class WindowCheckBox : public WindowInput {
public:
    WindowCheckBox(WindowElement* parent, dvr::UString const& id, dvr::UString const& label, bool checked);
    ~WindowCheckBox() override;

    dvr::UString name() const override;
    Attributes confs() const override;

    dvr::UString label() const { return m_label; }
    bool isChecked() const { return m_checked; }
    void setIsChecked(bool checked);

private:
    dvr::UString const m_label;
    bool m_checked;
};

// A colour picker: "color" with "value", the colour text as its maker gives it (for a colour setting,
// the setting's text); neither parsed nor checked, fixed once made.
class WindowColor : public WindowInput {
public:
    WindowColor(WindowElement* parent, dvr::UString const& id, dvr::UString const& value);
    ~WindowColor() override;

    dvr::UString name() const override;
    Attributes confs() const override;

    dvr::UString value() const { return m_value; }

private:
    dvr::UString const m_value;
};

// A file chooser: "file" with "accept" (a browser file-type filter such as "*.conf"), "submitText"
// and "topic" (the prompt); fixed once made.
class WindowFile : public WindowInput {
public:
    WindowFile(WindowElement* parent, dvr::UString const& id, dvr::UString const& accept, dvr::UString const& prompt,
               dvr::UString const& submitText);
    ~WindowFile() override;

    dvr::UString name() const override;
    Attributes confs() const override;

private:
    dvr::UString const m_accept;
    dvr::UString const m_prompt;
    dvr::UString const m_submitText;
};

// A radio button: "radiobutton" with "checked" ("true"/"false"), "label" and "name" (the group: the
// buttons of one choice share it); fixed once made.
class WindowRadioButton : public WindowInput {
public:
    WindowRadioButton(WindowElement* parent, dvr::UString const& id, dvr::UString const& group,
                      dvr::UString const& label, bool checked);
    ~WindowRadioButton() override;

    dvr::UString name() const override;
    Attributes confs() const override;

private:
    dvr::UString const m_group;
    dvr::UString const m_label;
    bool const m_checked;
};
