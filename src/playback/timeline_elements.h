// TimelineElements: the rows of a list model shown as the elements of one timeline row.
#pragma once

#include "models/proxy_model.h"
#include "text/ustring.h"

#include <wx/datetime.h>

// A proxy over a source list (not owned; it must outlive the model or be detached first) that shows
// each source row as one element with four columns: 0 the start and 1 the end (date-times), 2 the text
// and 3 the icon (texts), each read from a source column chosen at construction. An icon URL, when set,
// stands in column 3 of every row for every role in place of the source's icon column. Rows are the
// source's, one to one and in its order; editing, inserting, removing and sorting do nothing.
//
// The two neighbour queries walk the rows from the first, reading the row count again at every step,
// and assume rows ordered by start. A row whose start or end is not a date-time (a null database
// field) counts as the invalid date-time, which lies before every valid one. Main thread only, with
// its source.
class TimelineElements : public KProxyModel {
public:
    TimelineElements(KListModel* source, int startColumn, int textColumn, int iconColumn, int endColumn);
    ~TimelineElements() override;

    int columnCount() const override { return 4; }
    // Invalid for every column and role: the elements have no header texts.
    KVariant columnData(int column, Role role) const override;
    // KVariant::DateTime for columns 0 and 1, KVariant::Text for 2 and 3, KVariant::Invalid otherwise.
    int columnTypeHint(int column) const override;
    using KProxyModel::data;
    KVariant data(int row, int column, Role role) const override;
    // The first of start, end, text and icon column that equals sourceColumn gives 0, 1, 2 or 3;
    // -1 when none does.
    int mapFromSourceColumn(int sourceColumn) const override;
    // The start, end, text and icon columns for 0 to 3; -1 for any other column.
    int mapToSourceColumn(int column) const override;

    // An empty URL brings the source's icon column back. Raises no model event.
    void setIconUrl(dvr::UString const& url) { m_iconUrl = url; }

    // The start of the first element, in row order, that starts later than t; invalid when none does.
    // t must be valid.
    wxDateTime startTimeOfElementAfter(wxDateTime const& t) const;
    // The end of the element before the first one that starts at or after t (so of the element that
    // holds t when t falls inside one); the end of the last element when all start before t; invalid
    // when the first element starts at or after t or there are no elements. t must be valid.
    wxDateTime endTimeOfElementBefore(wxDateTime const& t) const;

private:
    wxDateTime startOf(int row) const;
    wxDateTime endOf(int row) const;
    int rows() const;

    dvr::UString m_iconUrl;
    int const m_startColumn;
    int const m_textColumn;
    int const m_iconColumn;
    int const m_endColumn;
};
