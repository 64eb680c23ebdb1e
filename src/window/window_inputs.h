// The input elements of this area: the abstract WindowInput and the number input, file chooser,
// radio button, button and single-line text input.
#pragma once

#include "window/window_element.h"

// The base of input elements; adds nothing.
class WindowInput : public WindowElement {
public:
    using WindowElement::WindowElement;
};

// A number input: "number" with "label", "max", "min" and "value" in decimal. The setters store
// without comparing and always raise a modification; nothing is range-checked. What the user types
// arrives as KEVT_CHANGED and does not change the fields.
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

// A button: "button" with "label" and, unless the control type is none, "controltype": "close"
// (closes its dialog), "submit" (submits its content area) or "refresh".
class WindowButton : public WindowInput {
public:
    enum ControlType : std::int32_t { NoControl = 0, Close = 1, Submit = 2, Refresh = 3 };

    WindowButton(WindowElement* parent, dvr::UString const& id, dvr::UString const& label);
    ~WindowButton() override;

    dvr::UString name() const override;
    Attributes confs() const override;

    dvr::UString label() const { return m_label; }
    ControlType controlType() const { return m_controlType; }
    // Stores the type; raises nothing (button rows set it while they are made).
    void setControlType(ControlType type) { m_controlType = type; }

private:
    dvr::UString const m_label;
    ControlType m_controlType = NoControl;
};

// A single-line text input: "textinput" with "label", "placeholder", "size" in decimal and "value",
// and, only when set, "controltype" ("submit": pressing Enter submits the content area),
// "readonly" and "constantChangeUpdates" (the browser reports every keystroke) as "true". setLabel,
// setReadOnly and setSize store and always raise a modification. What the user types arrives as
// KEVT_CHANGED and does not change the fields.
class WindowTextInput : public WindowInput {
public:
    WindowTextInput(WindowElement* parent, dvr::UString const& id, dvr::UString const& label,
                    dvr::UString const& value, dvr::UString const& placeholder, bool submit, bool readOnly, int size,
                    bool constantChangeUpdates);
    ~WindowTextInput() override;

    dvr::UString name() const override;
    Attributes confs() const override;

    dvr::UString label() const { return m_label; }
    dvr::UString value() const { return m_value; }
    bool isReadOnly() const { return m_readOnly; }
    int size() const { return m_size; }
    void setLabel(dvr::UString const& label);
    void setReadOnly(bool readOnly);
    void setSize(int size);

private:
    dvr::UString m_label;
    dvr::UString const m_value;
    dvr::UString const m_placeholder;
    bool const m_submit;
    bool m_readOnly;
    int m_size;
    bool const m_constantChangeUpdates;
};
