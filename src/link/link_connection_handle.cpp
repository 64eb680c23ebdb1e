// dvr::LinkConnectionHandle: the current link object of a recorder link and the locks around it.
#include "link/link_connection_handle.h"

#include <utility>

namespace dvr {

dvrSharedObject<dvrConnection> LinkConnectionHandle::current() const
{
    std::lock_guard lock(m_handleLock);
    return m_current;
}

void LinkConnectionHandle::install(dvrSharedObject<dvrConnection> link)
{
    std::lock_guard lock(m_mutex);
    std::lock_guard handle(m_handleLock);
    m_retired.push_back(std::exchange(m_current, std::move(link)));
}

std::vector<dvrSharedObject<dvrConnection>> LinkConnectionHandle::takeRetired()
{
    std::vector<dvrSharedObject<dvrConnection>> retired;
    std::lock_guard lock(m_mutex);
    std::swap(retired, m_retired);
    return retired;
}

} // namespace dvr
