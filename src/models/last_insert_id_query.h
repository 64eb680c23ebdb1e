// DBLastInsertIdQuery: reads the row id that the database gave to the row inserted last.
#pragma once

#include "database/db_query.h"

#include <wx/longlong.h>

// "SELECT last_insert_rowid()", run on the connection that made the insert, right after it and on
// the same thread: an insert by another thread in between answers that thread's row. The id is 0
// until a run delivers a row; a first value that is NULL or not a whole 64-bit number gives 0, and a
// run that fails leaves the id as it was. Used by one thread at a time.
class DBLastInsertIdQuery : public dvrDBQuery {
public:
    DBLastInsertIdQuery() = default;

    dvr::UString getQueryText() const override { return dvr::US("SELECT last_insert_rowid()"); }
    void processRow(dvrDBRow const& row) override;

    bool hasId() const { return m_id != 0; }
    wxLongLong id() const { return m_id; }
    void setId(wxLongLong const& id) { m_id = id; }

private:
    wxLongLong m_id = 0;
};
