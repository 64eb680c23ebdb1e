// A query run as a scheduler task.
#include "database/sql_task.h"

dvrSQLTask::dvrSQLTask(dvrSharedObject<dvrDB_sql> database, dvrSharedObject<dvrDBQuery> query)
    : dvr::Task(0), m_database(std::move(database)), m_query(std::move(query))
{
}

dvrSQLTask::~dvrSQLTask()
{
    // Observers are told while the connection and query are still held; both are released after
    // this body.
    notify(DVR_NOTIFY_DESTROYED);
    detachObservers();
}

void dvrSQLTask::execute()
{
    if (m_database && m_query)
        m_database->executeQuery(*m_query);
}

void dvrSQLTask::abort()
{
    // This stops whatever the connection is running.
    if (m_database)
        m_database->interrupt();
}
