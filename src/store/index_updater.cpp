// The index updater thread: one query, one transaction, then done.
#include "store/index_updater.h"

#include "database/db_sql.h"
#include "database/db_transaction.h"

#include <wx/log.h>

#include <exception>

dvrIndexUpdater::dvrIndexUpdater(dvrDB_sql& database, dvrDBQuery* query, dvrDBTransaction const* transaction)
    : m_database(database), m_query(query), m_transaction(transaction)
{
}

dvrIndexUpdater::~dvrIndexUpdater()
{
    wait();
}

bool dvrIndexUpdater::start()
{
    // Set from a successful start until the join, so a second call cannot overwrite the handle of
    // a thread that is still to be joined.
    if (m_started)
        return false;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    pthread_attr_setstacksize(&attributes, StackBytes);
    m_started = pthread_create(&m_thread, &attributes, &dvrIndexUpdater::entry, this) == 0;
    pthread_attr_destroy(&attributes);
    if (!m_started)
        wxLogError("The index updater thread could not be started.");
    return m_started;
}

void dvrIndexUpdater::wait()
{
    if (!m_started)
        return;
    // The join also makes the results, which are plain members, visible to the owner. Clearing the
    // flag turns a later wait, such as the destructor's, into a no-op.
    pthread_join(m_thread, nullptr);
    m_started = false;
}

void* dvrIndexUpdater::entry(void* self)
{
    static_cast<dvrIndexUpdater*>(self)->run();
    return nullptr;
}

void dvrIndexUpdater::run()
{
    // An operation cut short by an exception counts as failed.
    m_queryResult = m_query == nullptr;
    // Both results are preset before anything runs: if the query throws, the transaction is
    // skipped and keeps its false.
    m_transactionResult = m_transaction == nullptr;
    try {
        // A query that merely returns false does not hold back the transaction.
        if (m_query != nullptr)
            m_queryResult = m_database.executeQuery(*m_query);
        if (m_transaction != nullptr)
            m_transactionResult = m_database.executeTransaction(*m_transaction);
    } catch (std::exception const& error) {
        wxLogError("The index updater stopped: %s", error.what());
    } catch (...) {
        wxLogError("The index updater stopped on an unknown error.");
    }
    // Stored last, so whoever sees true also sees both results.
    m_done.store(true);
}
