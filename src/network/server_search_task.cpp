// The LAN search as a scheduler task.
#include "network/server_search_task.h"

dvrServerSearchTask::dvrServerSearchTask(std::string const& broadcastAddress)
    : dvr::Task(0), m_broadcastAddress(broadcastAddress)
{
}

void dvrServerSearchTask::execute()
{
    std::lock_guard lock(m_lock);
    dvr::service<dvr::ServerSearch>().search(&m_found, this, m_broadcastAddress);
}

void dvrServerSearchTask::abort()
{
    m_abortRequested.store(true);
}

bool dvrServerSearchTask::checkForAbort()
{
    return m_abortRequested.load();
}

dvrServerSearchTask::FoundList dvrServerSearchTask::getFoundDevices() const
{
    std::lock_guard lock(m_lock);
    return m_found;
}
