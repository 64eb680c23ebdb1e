// WindowGrid: columns in the XML, rows by replacement, cell edits as events.
#include "window/window_grid.h"

#include "window/window_events.h"
#include "xml/xml_element.h"

#include <libxml/tree.h>

namespace {

dvr::UString gridDecimal(int value)
{
    return dvr::UString() << value;
}

dvr::UString gridValue(std::map<dvr::UString, dvr::UString> const& values, char const* key)
{
    auto const found = values.find(dvr::UString::fromUTF8(key));
    return found != values.end() ? found->second : dvr::UString();
}

} // namespace

WindowGrid::WindowGrid(WindowElement* parent, dvr::UString const& id, bool multiselect, int height, int width,
                       bool selectable)
    : WindowElement(parent, id), m_multiselect(multiselect), m_width(width), m_height(height), m_selectable(selectable)
{
}

WindowGrid::~WindowGrid() = default;

dvr::UString WindowGrid::name() const
{
    return dvr::US("grid");
}

WindowElement::Attributes WindowGrid::confs() const
{
    Attributes attributes{{dvr::US("width"), gridDecimal(m_width)}, {dvr::US("height"), gridDecimal(m_height)}};
    if (m_multiselect)
        attributes[dvr::US("multiselect")] = dvr::US("true");
    if (m_selectable)
        attributes[dvr::US("selectable")] = dvr::US("true");
    return attributes;
}

void WindowGrid::onAddXml(_xmlNode* node) const
{
    dvr::UString const on = dvr::US("true");
    for (Column const& column : m_columns) {
        _xmlNode* const child = XMLElement::newNode(dvr::US("column"));
        XMLElement::addAttribute(child, dvr::US("id"), column.id);
        XMLElement::addAttribute(child, dvr::US("name"), column.name);
        XMLElement::addAttribute(child, dvr::US("width"), gridDecimal(column.width));
        if (column.editable) {
            dvr::UString joined;
            for (std::size_t i = 0; i < column.editValues.size(); ++i) {
                if (i != 0)
                    joined << '|';
                joined << column.editValues[i];
            }
            XMLElement::addAttribute(child, dvr::US("edittype"), dvr::US("select"));
            XMLElement::addAttribute(child, dvr::US("editable"), on);
            XMLElement::addAttribute(child, dvr::US("editvalues"), joined);
        }
        if (column.hidden)
            XMLElement::addAttribute(child, dvr::US("hidden"), on);
        if (column.button)
            XMLElement::addAttribute(child, dvr::US("button"), on);
        xmlAddChild(node, child);
    }
}

void WindowGrid::addColumn(dvr::UString const& id, dvr::UString const& name, int width, bool hidden, bool editable,
                           std::vector<dvr::UString> const& editValues)
{
    Column column;
    column.id = id;
    column.name = name;
    column.width = width;
    column.editable = editable;
    column.editValues = editValues;
    column.hidden = hidden;
    m_columns.push_back(column);
}

void WindowGrid::addButtonColumn(dvr::UString const& id, dvr::UString const& name, int width)
{
    Column column;
    column.id = id;
    column.name = name;
    column.width = width;
    column.button = true;
    m_columns.push_back(column);
}

void WindowGrid::setRows(std::vector<Row> const& rows)
{
    m_rows = rows;
    onModified({});
}

void WindowGrid::change(std::map<dvr::UString, dvr::UString> const& values)
{
    KWindowGridEvent event(KEVT_GRID_CHANGED, this, ::atoi(gridValue(values, "row")), gridValue(values, "column"),
                           gridValue(values, "value"));
    ProcessEvent(event);
}

KWindowGridEvent::KWindowGridEvent(wxEventType eventType, wxObject* object, int row, dvr::UString const& column,
                                   dvr::UString const& value)
    : wxEvent(0, eventType), row(row), column(column), value(value)
{
    SetEventObject(object);
}
