// The container kinds: tags, attributes, the content area's setters and submission, tabs.
#include "window/window_containers.h"

#include "window/window_events.h"

// Gives each container kind its tag and its own attributes, which WindowElement::toXml collects
// and completes with the shared ones such as the id. The content area also takes input: submit
// packs a form into one event raised on the area itself. Its title and icon setters store the text
// before raising the modification, so a handler that reads the element back finds the new value.
// The public fields of lists and rows raise nothing when assigned; confs reads them when the XML
// is next written.
WindowContent::WindowContent(WindowElement* parent, dvr::UString const& id, dvr::UString const& title)
    : WindowElementContainer(parent, id), m_title(title)
{
}

WindowContent::~WindowContent() = default;

dvr::UString WindowContent::name() const
{
    return dvr::US("content");
}

WindowElement::Attributes WindowContent::confs() const
{
    Attributes attributes{{dvr::US("title"), m_title}};
    // After setIcon with an empty text the modification still goes out, but the attribute is
    // missing from the XML instead of being empty.
    if (!m_icon.empty())
        attributes[dvr::US("icon")] = m_icon;
    if (borderless)
        attributes[dvr::US("borderless")] = dvr::US("true");
    return attributes;
}

void WindowContent::setTitle(dvr::UString const& title)
{
    m_title = title;
    onModified(dvr::US("title"));
}

void WindowContent::setIcon(dvr::UString const& icon)
{
    m_icon = icon;
    onModified(dvr::US("icon"));
}

void WindowContent::submit(KWindowElementContainerEvent::Values const& values, std::vector<WindowGridRow> const& rows)
{
    // The event lives on the stack and ProcessEvent runs the handlers before it returns, so a
    // handler must not keep a pointer to it.
    KWindowElementContainerEvent event(KEVT_SUBMITTED, this);
    event.setValues(values);
    event.setRows(rows);
    ProcessEvent(event);
}

WindowTabArea::WindowTabArea(WindowElement* parent, dvr::UString const& id) : WindowElementContainer(parent, id) {}

WindowTabArea::~WindowTabArea() = default;

dvr::UString WindowTabArea::name() const
{
    return dvr::US("tabarea");
}

WindowTab* WindowTabArea::addTab(dvr::UString const& id, dvr::UString const& title, InsertPos pos)
{
    // Passing this area as parent makes the new tab share its call channel. The returned pointer
    // is for filling the tab, not for deleting it.
    auto* const tab = new WindowTab(this, id, title);
    addChild(tab, pos);
    return tab;
}

WindowTab::WindowTab(WindowElement* parent, dvr::UString const& id, dvr::UString const& title)
    : WindowElementContainer(parent, id), m_title(title)
{
}

WindowTab::~WindowTab() = default;

dvr::UString WindowTab::name() const
{
    return dvr::US("tab");
}

WindowElement::Attributes WindowTab::confs() const
{
    return {{dvr::US("title"), m_title}};
}

WindowList::WindowList(WindowElement* parent, dvr::UString const& id, int width)
    : WindowElementContainer(parent, id), width(width)
{
}

WindowList::~WindowList() = default;

dvr::UString WindowList::name() const
{
    return dvr::US("list");
}

WindowElement::Attributes WindowList::confs() const
{
    // Only -1 suppresses the attribute: a width of 300 is written as "300", and 0 is still written
    // as "0".
    if (width == -1)
        return {};
    return {{dvr::US("width"), dvr::UString() << width}};
}

WindowRow::WindowRow(WindowElement* parent, dvr::UString const& id) : WindowElementContainer(parent, id) {}

WindowRow::~WindowRow() = default;

dvr::UString WindowRow::name() const
{
    return dvr::US("row");
}

WindowElement::Attributes WindowRow::confs() const
{
    // The two flags are independent: a row with both set carries both attributes, and one with
    // neither leaves just what the base adds.
    Attributes attributes;
    if (buttonRow)
        attributes[dvr::US("buttonrow")] = dvr::US("true");
    if (optionRow)
        attributes[dvr::US("optionrow")] = dvr::US("true");
    return attributes;
}
