// dvrSQLTask: one query run on the task scheduler.
#pragma once

#include "database/db_query.h"
#include "database/db_sql.h"
#include "runtime/shared_object.h"
#include "runtime/task.h"

// Runs the query on the connection on a scheduler worker, under the login of the thread that made the
// task; the query's observers hear flag 11 there. Keeps both alive until it is destroyed, so the
// creator reads the result after flag 11. With no connection it does nothing.
class dvrSQLTask : public dvr::Task, public dvr::Abortable {
public:
    dvrSQLTask(dvrSharedObject<dvrDB_sql> database, dvrSharedObject<dvrDBQuery> query);
    ~dvrSQLTask() override;

    void execute() override;
    // Interrupts the running query; any thread.
    void abort() override;

private:
    dvrSharedObject<dvrDB_sql> m_database;
    dvrSharedObject<dvrDBQuery> m_query;
};
