// The timeline element model.
#include "playback/timeline_elements.h"

#include "models/model_index.h"
#include "models/variant.h"

#include <wx/debug.h>

#include <cstdint>
#include <limits>

namespace {

// The milliseconds of a date-time, the invalid one below every valid one.
std::int64_t millisOf(wxDateTime const& time)
{
    // The lowest 64-bit value stands in for an invalid date-time, so the neighbour queries compare
    // plain integers: such a start is never later than a limit, and is earlier than that of a
    // valid time.
    return time.IsValid() ? time.GetValue().GetValue() : std::numeric_limits<std::int64_t>::min();
}

} // namespace

TimelineElements::TimelineElements(KListModel* source, int startColumn, int textColumn, int iconColumn, int endColumn)
    : m_startColumn(startColumn), m_textColumn(textColumn), m_iconColumn(iconColumn), m_endColumn(endColumn)
{
    // Attached in the body, once the four column numbers are set, because the column mapping reads
    // them.
    setSourceModel(source);
}

TimelineElements::~TimelineElements() = default;

KVariant TimelineElements::columnData(int, Role) const
{
    return KVariant();
}

int TimelineElements::columnTypeHint(int column) const
{
    switch (column) {
    case 0:
    case 1:
        return KVariant::DateTime;
    case 2:
    case 3:
        return KVariant::Text;
    default:
        return KVariant::Invalid;
    }
}

KVariant TimelineElements::data(int row, int column, Role role) const
{
    // Decided before the base class is asked, so the row is not checked here and the source is not
    // read.
    if (column == 3 && !m_iconUrl.empty())
        return KVariant(m_iconUrl);
    return KProxyModel::data(row, column, role);
}

int TimelineElements::mapFromSourceColumn(int sourceColumn) const
{
    // The order matters when one source column serves twice: with start and end both 4, source
    // column 4 maps to 0 only, while columns 0 and 1 both map back to 4.
    if (sourceColumn == m_startColumn)
        return 0;
    if (sourceColumn == m_endColumn)
        return 1;
    if (sourceColumn == m_textColumn)
        return 2;
    if (sourceColumn == m_iconColumn)
        return 3;
    return -1;
}

int TimelineElements::mapToSourceColumn(int column) const
{
    switch (column) {
    case 0:
        return m_startColumn;
    case 1:
        return m_endColumn;
    case 2:
        return m_textColumn;
    case 3:
        return m_iconColumn;
    default:
        return -1;
    }
}

wxDateTime TimelineElements::startTimeOfElementAfter(wxDateTime const& t) const
{
    wxASSERT_MSG(t.IsValid(), "TimelineElements: the time asked about is not valid");
    std::int64_t const limit = millisOf(t);
    // Strictly later: with starts 10, 20 and 30 and t = 20, the result is 30.
    for (int row = 0; row < rows(); ++row)
        if (millisOf(startOf(row)) > limit)
            return startOf(row);
    return wxDefaultDateTime;
}

wxDateTime TimelineElements::endTimeOfElementBefore(wxDateTime const& t) const
{
    wxASSERT_MSG(t.IsValid(), "TimelineElements: the time asked about is not valid");
    std::int64_t const limit = millisOf(t);
    int row = 0;
    // With starts 10, 20 and 30, t = 20 stops at row 1 and gives the end of row 0; t = 25 stops at
    // row 2 and gives the end of row 1, even if that end is later than t.
    while (row < rows() && millisOf(startOf(row)) < limit)
        ++row;
    // row is the first element that starts at or after t, or the row count when every one starts
    // before t.
    return row > 0 ? endOf(row - 1) : wxDefaultDateTime;
}

wxDateTime TimelineElements::startOf(int row) const
{
    // Column 0 is this model's own numbering, not m_startColumn.
    return data(row, 0, DataRole).dateTime();
}

wxDateTime TimelineElements::endOf(int row) const
{
    return data(row, 1, DataRole).dateTime();
}

int TimelineElements::rows() const
{
    return rowCount(KModelIndex());
}
