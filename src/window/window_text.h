// The static texts of a window: a text (WindowText), a tooltip, a topic heading and a line break.
#pragma once

#include "window/window_element.h"

// A text, written as "text" with the attributes "text" and "type". Its setters always raise a
// modification (no comparison). Page thread, as every element.
class WindowText : public WindowElement {
public:
    // The "type" attribute: "normal", "plain", "error", "topic"; another value writes no "type".
    enum Type : std::int32_t { Normal = 0, Plain = 1, Error = 2, Topic = 3 };

    WindowText(WindowElement* parent, dvr::UString const& id, dvr::UString const& text);
    ~WindowText() override;

    dvr::UString name() const override;
    Attributes confs() const override;

    dvr::UString text() const { return m_text; }
    Type type() const { return m_type; }
    void setText(dvr::UString const& text);
    void setType(Type type);

private:
    dvr::UString m_text;
    Type m_type = Normal;
};

// A tooltip: "tooltip" with the attribute "text"; fixed once made.
class WindowTooltip : public WindowElement {
public:
    WindowTooltip(WindowElement* parent, dvr::UString const& id, dvr::UString const& text);
    ~WindowTooltip() override;

    dvr::UString name() const override;
    Attributes confs() const override;
    dvr::UString text() const { return m_text; }

private:
    dvr::UString const m_text;
};

// A topic heading: "topic" with the attribute "topic"; made without id, fixed once made.
class WindowTopic : public WindowElement {
public:
    WindowTopic(WindowElement* parent, dvr::UString const& text);
    ~WindowTopic() override;

    dvr::UString name() const override;
    Attributes confs() const override;
    dvr::UString text() const { return m_text; }

private:
    dvr::UString const m_text;
};

// A line break: "linebreak" with only the base attributes; made without id.
class WindowLineBreak : public WindowElement {
public:
    explicit WindowLineBreak(WindowElement* parent);
    ~WindowLineBreak() override;

    dvr::UString name() const override;
};
