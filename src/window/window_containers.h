// The container kinds: a window's content area (WindowContent, one form), tab areas and their tabs,
// vertical lists and horizontal rows.
#pragma once

#include "window/window_element_container.h"
#include "window/window_element_container_event.h"

// A titled block of elements that the browser submits as one form: "content" with "title" (always),
// "icon" (only when not empty) and "borderless" ("true", only when set).
class WindowContent : public WindowElementContainer {
public:
    WindowContent(WindowElement* parent, dvr::UString const& id, dvr::UString const& title);
    ~WindowContent() override;

    dvr::UString name() const override;
    Attributes confs() const override;

    dvr::UString title() const { return m_title; }
    dvr::UString icon() const { return m_icon; }
    // Each stores the text and raises a modification of "title" or "icon", also when unchanged.
    void setTitle(dvr::UString const& title);
    void setIcon(dvr::UString const& icon);
    // Raises KEVT_SUBMITTED on the content area with the values (by element id) and grid rows the
    // browser sent; nothing is read from the elements. Raised also for an empty form.
    void submit(KWindowElementContainerEvent::Values const& values, std::vector<WindowGridRow> const& rows);

    // Windows that want a content area without a frame set it directly.
    bool borderless = false;

private:
    dvr::UString m_title;
    dvr::UString m_icon;
};

class WindowTab;

// A tab area: "tabarea" with only the base attributes; its children are tabs.
class WindowTabArea : public WindowElementContainer {
public:
    WindowTabArea(WindowElement* parent, dvr::UString const& id);
    ~WindowTabArea() override;

    dvr::UString name() const override;
    // A new tab at the end (Append) or before the existing ones (any other position).
    WindowTab* addTab(dvr::UString const& id, dvr::UString const& title, InsertPos pos);
};

// One page of a tab area: "tab" with "title" (always).
class WindowTab : public WindowElementContainer {
public:
    WindowTab(WindowElement* parent, dvr::UString const& id, dvr::UString const& title);
    ~WindowTab() override;

    dvr::UString name() const override;
    Attributes confs() const override;
    dvr::UString title() const { return m_title; }

private:
    dvr::UString const m_title;
};

// A vertical list: "list" with "width" in decimal, only when it is not -1.
class WindowList : public WindowElementContainer {
public:
    WindowList(WindowElement* parent, dvr::UString const& id, int width);
    ~WindowList() override;

    dvr::UString name() const override;
    Attributes confs() const override;

    // Pixels; -1: no width of its own. Windows set it directly.
    int width;
};

// A horizontal row: "row" with "buttonrow" and "optionrow" ("true"), each only when set.
class WindowRow : public WindowElementContainer {
public:
    WindowRow(WindowElement* parent, dvr::UString const& id);
    ~WindowRow() override;

    dvr::UString name() const override;
    Attributes confs() const override;

    // Set directly: by a window's button rows, and by windows for a row of options.
    bool buttonRow = false;
    bool optionRow = false;
};
