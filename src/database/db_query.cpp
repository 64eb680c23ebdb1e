// The default row delivery of a query.
#include "database/db_query.h"

// Turns one raw result row into a dvrDBRow and hands it to processRow. A stop asked there is
// returned as 1, and beginRun clears the request, so an earlier stop cannot end the next run.
int dvrDBQuery::rowCallback(unsigned count, char const* const* names, char const* const* values)
{
    dvrDBRow row;
    for (unsigned column = 0; column < count; ++column) {
        boost::optional<dvr::UString> value;
        if (values[column] != nullptr)
            value = dvr::UString::fromUTF8(values[column]);
        row.add(dvr::UString::fromUTF8(names[column] != nullptr ? names[column] : ""), std::move(value));
    }
    processRow(row);
    return m_stopAsked ? 1 : 0;
}

void dvrDBQuery::beginRun()
{
    setFinished(false);
    m_stopAsked = false;
    clearRows();
}
