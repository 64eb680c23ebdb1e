// The callers of one link that wait for the remote recorder's days with recordings.
#include "link/link_day_lists.h"

#include "link/client_framing.h"

#include <optional>

namespace dvr {

void LinkDayLists::lend(std::uint32_t id, std::set<int>& days)
{
    std::lock_guard lock(m_lock);
    m_waiters[id] = &days;
}

bool LinkDayLists::isWaiting(std::uint32_t id) const
{
    std::lock_guard lock(m_lock);
    return m_waiters.count(id) != 0;
}

void LinkDayLists::forget(std::uint32_t id)
{
    std::lock_guard lock(m_lock);
    m_waiters.erase(id);
}

void LinkDayLists::deliver(std::uint32_t id, unsigned char* data)
{
    // The bytes end in a zero byte the length does not count; the text ends at the first one.
    char* cursor = reinterpret_cast<char*>(data);
    // The remote recorder ends the list with CR LF: line ends separate as blanks do.
    char const* const separators = " \r\n";
    std::optional<long> const count = client::tryParseLong(&cursor, separators);
    if (!count)
        return;
    std::lock_guard lock(m_lock);
    auto const waiter = m_waiters.find(id);
    if (waiter == m_waiters.end())
        return;
    for (long i = 0; i < *count; ++i) {
        std::optional<long> const day = client::tryParseLong(&cursor, separators);
        if (!day)
            break;
        waiter->second->insert(static_cast<int>(*day));
    }
    m_waiters.erase(waiter);
}

} // namespace dvr
