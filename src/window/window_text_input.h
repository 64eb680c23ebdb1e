// The text inputs of a window: the single-line text input (WindowTextInput), the password field
// drawn from it (WindowPassword) and the multi-line text area (WindowTextArea). These are the only
// elements that keep what the browser reports.
#pragma once

#include "window/window_input.h"

// A single-line text input: "textinput" with "label", "placeholder", "size" in decimal and "value",
// and, only when set, "controltype" = "submit" (pressing Enter submits the content area),
// "readonly" and "constantChangeUpdates" (the browser reports every keystroke) as "true".
//
// Every setter stores and raises a modification with an empty attribute, also when the value is
// unchanged. A change from the browser stores the new value without a modification, so the user's
// own edit is not sent back. Page thread only, like every element; no lock.
class WindowTextInput : public WindowInput {
public:
    // No label, not submitting, editable, 30 characters wide, no constant updates.
    WindowTextInput(WindowElement* parent, dvr::UString const& id, dvr::UString const& value,
                    dvr::UString const& placeholder);
    ~WindowTextInput() override;

    dvr::UString name() const override;
    Attributes confs() const override;
    // Stores what the browser reports; raises nothing (the base then raises KEVT_CHANGED).
    void onChange(dvr::UString const& value) override;

    // The value the browser may be shown, in the XML and in updates of "value": the stored value.
    virtual dvr::UString shownValue() const;

    dvr::UString label() const { return m_label; }
    dvr::UString value() const { return m_value; }
    dvr::UString placeholder() const { return m_placeholder; }
    bool isSubmit() const { return m_isSubmit; }
    bool isReadOnly() const { return m_readOnly; }
    int size() const { return m_size; }
    bool hasConstantChangeUpdates() const { return m_constantChangeUpdates; }

    void setLabel(dvr::UString const& label);
    void setValue(dvr::UString const& value);
    void setIsSubmit(bool isSubmit);
    void setReadOnly(bool readOnly);
    void setSize(int size);
    void setConstantChangeUpdates(bool constantChangeUpdates);

private:
    dvr::UString m_label;
    dvr::UString m_value;
    dvr::UString const m_placeholder;
    bool m_isSubmit = false;
    bool m_readOnly = false;
    int m_size = 30;
    bool m_constantChangeUpdates = false;
};

// A password field: a text input under the tag "password", made with an empty value. What the user
// types is kept on the server (value()) for the window's code, but it is never shown back: the XML
// and the page's updates write an empty "value", whatever was typed or set.
class WindowPassword : public WindowTextInput {
public:
    // Sets the label after the text-input part is made, which raises one modification that reaches
    // nobody while the element is not yet attached.
    WindowPassword(WindowElement* parent, dvr::UString const& id, dvr::UString const& label,
                   dvr::UString const& placeholder);
    ~WindowPassword() override;

    dvr::UString name() const override;
    // Always empty.
    dvr::UString shownValue() const override;
};

// A multi-line text area: "textarea" with "text" (the content, as an attribute, also when empty),
// "width" and "rows" in decimal and "readonly" = "true" when set. Only the text has a setter, which
// always raises a modification; a change from the browser stores the text without one.
class WindowTextArea : public WindowInput {
public:
    WindowTextArea(WindowElement* parent, dvr::UString const& id, dvr::UString const& text, int width, int rows,
                   bool readOnly);
    ~WindowTextArea() override;

    dvr::UString name() const override;
    Attributes confs() const override;
    void onChange(dvr::UString const& value) override;

    dvr::UString text() const { return m_text; }
    int width() const { return m_width; }
    int rows() const { return m_rows; }
    bool isReadOnly() const { return m_readOnly; }
    void setText(dvr::UString const& text);

private:
    dvr::UString m_text;
    int const m_width;
    int const m_rows;
    bool const m_readOnly;
};
