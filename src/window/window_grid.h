// WindowGrid: the table element of a window, with its columns (declared once, written into the
// window's XML) and its rows (sent only in the page's updates), and KWindowGridEvent, the cell edit
// that the browser reports.
#pragma once

#include "window/window_element.h"
#include "window/window_grid_row.h"

#include <map>
#include <vector>

// Made by a container's addGrid and owned by it. The window that owns the grid declares the columns
// while it builds itself, then sets the rows once it has been opened (its onReady) and again with the
// complete list whenever its data changes; each setRows raises one modification, which the page
// answers with the whole row list. Adding columns raises nothing. A cell edit from the browser goes
// to change, which raises KEVT_GRID_CHANGED on the grid and stores nothing.
//
// Page thread only, like every element; no lock. Sizes are passed to the browser as they are.
class WindowGrid : public WindowElement {
public:
    using Row = WindowGridRow;

    // A plain value.
    struct Column {
        dvr::UString id;   // the key of this column's cell in every row
        dvr::UString name; // the header as shown (translated by the caller)
        int width = 0;     // 0 for a hidden id column
        // The cells can be edited in the browser by picking one of editValues.
        bool editable = false;
        std::vector<dvr::UString> editValues;
        bool hidden = false;
        // Each row shows a button whose caption is the row's cell text of this column.
        bool button = false;
    };

    // height before width, as the container's addGrid passes them. No columns, no rows.
    WindowGrid(WindowElement* parent, dvr::UString const& id, bool multiselect, int height, int width, bool selectable);
    ~WindowGrid() override;

    // "grid"
    dvr::UString name() const override;
    // "width" and "height" in decimal, always; "multiselect" and "selectable" as "true" when set.
    Attributes confs() const override;
    // One "column" child per column, in order: "id", "name", "width"; for an editable column then
    // "edittype" = "select", "editable" = "true" and "editvalues" (the values joined by "|", nothing
    // escaped); then "hidden" = "true" and "button" = "true" when set. Rows are never written.
    void onAddXml(_xmlNode* node) const override;

    // Appends a column; note hidden before editable. Raises nothing.
    void addColumn(dvr::UString const& id, dvr::UString const& name, int width, bool hidden, bool editable,
                   std::vector<dvr::UString> const& editValues);
    // Appends a button column (not editable, not hidden). Raises nothing.
    void addButtonColumn(dvr::UString const& id, dvr::UString const& name, int width);
    // Replaces every row and raises a modification with an empty attribute, also for an empty list.
    void setRows(std::vector<Row> const& rows);
    // A cell edit from the browser: "row" (read as atoi reads it: no digits give 0), "column" and
    // "value", a missing one read as empty, other keys ignored. Raises KEVT_GRID_CHANGED on the grid
    // with these unchecked (a negative row, a row past the end or an unknown column pass as they
    // are); every handler has run when it returns. Changes no row and raises no modification.
    void change(std::map<dvr::UString, dvr::UString> const& values);

    std::vector<Column> const& columns() const { return m_columns; }
    std::vector<Row> const& rows() const { return m_rows; }
    bool isMultiselect() const { return m_multiselect; }
    bool isSelectable() const { return m_selectable; }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    std::vector<Column> m_columns;
    std::vector<Row> m_rows;
    bool const m_multiselect;
    int const m_width;
    int const m_height;
    bool const m_selectable;
};

// A cell edit (KEVT_GRID_CHANGED), raised on the grid with the grid as event object and id 0. The
// fields are what the browser sent, not checked; handlers read them directly. Copies are complete.
class KWindowGridEvent : public wxEvent {
public:
    KWindowGridEvent(wxEventType eventType, wxObject* object, int row, dvr::UString const& column,
                     dvr::UString const& value);

    wxEvent* Clone() const override { return new KWindowGridEvent(*this); }

    int row;
    dvr::UString column;
    dvr::UString value;
};
