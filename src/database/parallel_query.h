// dvrParallelQuery: one SQL text run over the index databases of several record sources at once.
#pragma once

#include "database/db_query.h"
#include "records/record_source.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <atomic>
#include <mutex>
#include <vector>

class dvrDB_sql;

// Runs one query on every source's index and keeps one result per source. Every remote request is sent
// before the first local query runs and the remote replies are collected afterwards, so the remote
// recorders work at the same time as each other and as the local database.
//
// Owned by its caller, who runs execute on one thread and may call interrupt from another while it
// runs; the object is not destroyed while execute runs. Rows (or the callback) arrive on the thread
// that runs execute.
class dvrParallelQuery {
public:
    using RowCallback = int (*)(dvrDBQuery* query, unsigned count, char const* const* names,
                                char const* const* values);

    // The query of one source: its rows, or with a callback, nothing kept (rows go to the callback with
    // this query as its first argument).
    class Query : public dvrDBCustomQuery {
    public:
        Query(dvr::UString statement, RowCallback callback)
            : dvrDBCustomQuery(std::move(statement)), m_callback(callback)
        {
        }
        int rowCallback(unsigned count, char const* const* names, char const* const* values) override;

    private:
        RowCallback m_callback;
    };

    struct QueryPair {
        dvrRecordSource source;
        Query query;
    };

    // One pair per source, in order. Nothing is opened yet.
    dvrParallelQuery(std::vector<dvrRecordSource> const& sources, dvr::UString const& sql,
                     RowCallback callback = nullptr);
    dvrParallelQuery(dvrParallelQuery const&) = delete;
    dvrParallelQuery& operator=(dvrParallelQuery const&) = delete;

    // Opens every source's database, sends the remote queries, runs the local ones in order, then waits
    // for the remote ones in order, and closes the databases again. A source that cannot be opened keeps
    // its query untouched; a remote source whose request cannot be sent shows code 14. After an
    // interrupt no further source is opened and no further local query runs; remote queries already
    // sent end with code 9 (or their normal end, when the interrupt came before they were published).
    void execute();
    // Any thread, while execute runs.
    void interrupt();
    // Appends the rows of every source's result to result, sources in order, rows in their order of
    // arrival; nothing is sorted or removed.
    void mergeResults(std::vector<dvrDBRow>& result) const;

    std::vector<QueryPair> m_queries;

private:
    std::mutex m_mutex; // guards m_databases
    std::vector<dvrSharedObject<dvrDB_sql>> m_databases; // the databases of the running execute
    std::atomic<bool> m_interrupted{false};
};
