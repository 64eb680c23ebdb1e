// Running one query over several record sources: remote requests first, local queries, then the waits.
#include "database/parallel_query.h"

#include "database/db_sql.h"
#include "database/db_sql_remote.h"
#include "database/record_source_database.h"
#include "runtime/notify_flag.h"

int dvrParallelQuery::Query::rowCallback(unsigned count, char const* const* names, char const* const* values)
{
    if (m_callback != nullptr)
        return m_callback(this, count, names, values);
    return dvrDBCustomQuery::rowCallback(count, names, values);
}

dvrParallelQuery::dvrParallelQuery(std::vector<dvrRecordSource> const& sources, dvr::UString const& sql,
                                   RowCallback callback)
{
    m_queries.reserve(sources.size());
    for (dvrRecordSource const& source : sources)
        m_queries.push_back(QueryPair{source, Query(sql, callback)});
}

void dvrParallelQuery::execute()
{
    struct RemoteDb {
        QueryPair* pair;
        dvrDB_sql_remote* db;
        unsigned id;
    };
    struct LocalDb {
        QueryPair* pair;
        dvrDB_sql* db;
    };
    std::vector<RemoteDb> remotes;
    std::vector<LocalDb> locals;
    std::vector<dvrSharedObject<dvrDB_sql>> opened;

    m_interrupted = false;
    for (QueryPair& pair : m_queries) {
        if (dvrSharedObject<dvrDB_sql> const db = dvr::createRecordSourceDB(pair.source, nullptr)) {
            if (auto* const remote = dynamic_cast<dvrDB_sql_remote*>(&*db)) {
                pair.query.beginRun();
                if (unsigned const id = remote->sendOperation(&pair.query); id != 0)
                    remotes.push_back({&pair, remote, id});
                else
                    pair.query.setFinished(true);
            } else {
                locals.push_back({&pair, &*db});
            }
            opened.push_back(db);
        }
        if (m_interrupted)
            break;
    }
    {
        std::lock_guard const lock(m_mutex);
        m_databases = opened;
    }
    for (LocalDb const& local : locals) {
        if (m_interrupted)
            break;
        local.db->executeQuery(local.pair->query);
    }
    for (RemoteDb const& remote : remotes) {
        remote.db->waitOperationFinish(&remote.pair->query, remote.id);
        remote.pair->query.notify(DVR_NOTIFY_QUERY_DONE);
    }
    {
        std::lock_guard const lock(m_mutex);
        m_databases.clear();
    }
    // The databases close here, outside the lock.
}

void dvrParallelQuery::interrupt()
{
    std::lock_guard const lock(m_mutex);
    m_interrupted = true;
    for (dvrSharedObject<dvrDB_sql> const& db : m_databases)
        db->interrupt();
}

void dvrParallelQuery::mergeResults(std::vector<dvrDBRow>& result) const
{
    for (QueryPair const& pair : m_queries)
        result.insert(result.end(), pair.query.getRows().begin(), pair.query.getRows().end());
}
