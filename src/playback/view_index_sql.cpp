// The views' frame rows read from the index database of a record source, and its frame cache.
#include "playback/view_index_sql.h"

#include "database/db_sql.h"
#include "database/record_search_query.h"
#include "database/record_source_database.h"
#include "records/record_source.h"
#include "store/data_index.h"
#include "store/frame_cache.h"

namespace dvr {

namespace {

// Adapts a record source's SQL index database to the view index interface. SqlViewIndex::open
// wraps the database it creates, together with the source's locality, in a SqlConnection; readRows
// then runs a search on it and turns the data into index rows. interrupt acts on the same database
// handle, and a query ended that way is reported apart from a failed one.
class SqlConnection final : public ViewIndex::Connection {
public:
    SqlConnection(dvrSharedObject<dvrDB_sql> database, bool local) : m_database(std::move(database)), m_local(local)
    {
    }

    bool reusable() const override { return m_local; }

    ViewIndex::Status readRows(dvrRecordSearch const& search, std::set<dvrDataIndex>& rows) override
    {
        dvrDBDatumQuery query(search, FORWARD);
        bool const ok = m_database->executeQuery(query);
        // Runs before the result is checked, so rows may have grown even when the status is
        // Interrupted or Failed. The set is not cleared first, and equal entries merge.
        for (dvrDatum const& datum : query.m_data)
            rows.insert(dvrDataIndex(datum));
        if (ok)
            return ViewIndex::Status::Done;
        return query.getErrorCode() == dvrDBOperation::DB_INTERRUPT ? ViewIndex::Status::Interrupted
                                                                    : ViewIndex::Status::Failed;
    }

    void interrupt() override { m_database->interrupt(); }

private:
    dvrSharedObject<dvrDB_sql> const m_database;
    bool const m_local;
};

} // namespace

std::unique_ptr<ViewIndex::Connection> SqlViewIndex::open(dvrRecordSource const& source)
{
    dvrSharedObject<dvrDB_sql> database = createRecordSourceDB(source, nullptr);
    // Keeps SqlConnection from holding an empty handle, which its methods dereference unchecked.
    if (!database)
        return nullptr;
    return std::make_unique<SqlConnection>(std::move(database), source.isLocal());
}

dvrSharedObject<dvrFrameCache const> SqlViewIndex::frameCache(dvrRecordSource const& source)
{
    dvrSharedObject<dvrFrameCache const> cache;
    source.getFrameCache(cache);
    return cache;
}

} // namespace dvr
