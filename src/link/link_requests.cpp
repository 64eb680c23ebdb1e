// dvr::LinkRequests: the request table of a recorder link, its queues, active ids and wake-up.
#include "link/link_requests.h"

#include <wx/debug.h>

#include <utility>

namespace dvr {

std::string LinkRequests::frame(std::uint32_t id, LinkRequest const& request)
{
    // The length sent counts UTF-8 bytes, not characters: id 7, interval -1 and the text "list"
    // give "\r\nrequest 7 -1 4\r\nlist".
    std::string const text = request.text.getUTF8();
    return "\r\nrequest " + std::to_string(id) + " " + std::to_string(request.interval) + " " +
           std::to_string(text.size()) + "\r\n" + text;
}

std::string LinkRequests::deletionLine(std::uint32_t id)
{
    return "delrequest " + std::to_string(id) + " 0\r\n";
}

std::uint32_t LinkRequests::takeId()
{
    std::lock_guard lock(m_mutex);
    std::uint32_t id = m_nextId;
    // Handing out id 4294967295 wraps m_nextId to 0; the next call then returns 1 and stores 2.
    if (id == 0)
        id = 1;
    m_nextId = id + 1;
    return id;
}

void LinkRequests::enter(std::uint32_t id, LinkRequest const& request)
{
    std::lock_guard lock(m_mutex);
    m_requests[id] = request;
    // An id used again after a wrap of the counter is a new request.
    m_sentThisLogin.erase(id);
}

bool LinkRequests::erase(std::uint32_t id)
{
    std::lock_guard lock(m_mutex);
    auto const entry = m_requests.find(id);
    if (entry == m_requests.end())
        return false;
    // Moved out so that the entry's handler reference goes after the id has left both containers,
    // yet still under the lock: dropped is declared after it and so ends first.
    LinkRequest const dropped = std::move(entry->second);
    m_requests.erase(entry);
    m_sentThisLogin.erase(id);
    return true;
}

void LinkRequests::clear()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
    m_sentThisLogin.clear();
    m_renewal.clear();
}

LinkRequest const* LinkRequests::find(std::uint32_t id) const
{
    std::lock_guard lock(m_mutex);
    auto const found = m_requests.find(id);
    // Entering other ids does not move a map element, but erasing this one ends it, and the lock
    // taken here is released on return.
    return found != m_requests.end() ? &found->second : nullptr;
}

dvrSharedObject<dvrResponseHandler> LinkRequests::takeAnswerHandler(std::uint32_t id)
{
    std::lock_guard lock(m_mutex);
    auto const found = m_requests.find(id);
    if (found == m_requests.end())
        return {};
    // Copied before the erase below ends the entry's own reference. A further answer to a once
    // request finds no entry and gets an empty handler.
    dvrSharedObject<dvrResponseHandler> handler = found->second.handler;
    if (found->second.once)
        m_requests.erase(found);
    return handler;
}

std::vector<std::uint32_t> LinkRequests::renewedIds() const
{
    std::vector<std::uint32_t> renewed;
    std::lock_guard lock(m_mutex);
    for (auto const& [id, request] : m_requests)
        if (request.renewAfterLogin)
            renewed.push_back(id);
    return renewed;
}

void LinkRequests::startLogin()
{
    std::lock_guard lock(m_mutex);
    // With entry 3 renewed after logins and entry 5 not, the renewal and the sent set hold just 3:
    // claimSend(3) fails, while claimSend(5) succeeds once, even if 5 went out on the previous
    // login.
    m_renewal = renewedIds();
    m_sentThisLogin = std::set<std::uint32_t>(m_renewal.begin(), m_renewal.end());
}

std::vector<std::uint32_t> LinkRequests::takeRenewal()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_renewal, {});
}

bool LinkRequests::claimSend(std::uint32_t id)
{
    std::lock_guard lock(m_mutex);
    return m_sentThisLogin.insert(id).second;
}

void LinkRequests::queueSend(std::uint32_t id)
{
    std::lock_guard lock(m_mutex);
    m_sendQueue.push_back(id);
}

void LinkRequests::queueDeletion(std::uint32_t id)
{
    std::lock_guard lock(m_mutex);
    m_deleteQueue.push_back(id);
}

void LinkRequests::takeQueues(std::deque<std::uint32_t>& send, std::deque<std::uint32_t>& remove)
{
    std::lock_guard lock(m_mutex);
    // The queues take over whatever the caller's deques held, so these have to come in empty.
    send.swap(m_sendQueue);
    remove.swap(m_deleteQueue);
}

bool LinkRequests::isActive(std::uint32_t id) const
{
    wxASSERT_MSG(id > 0, "Request id 0 is never used");
    std::lock_guard active(m_activeLock);
    return m_activeIds.count(id) != 0 || m_previousActiveIds.count(id) != 0;
}

void LinkRequests::markActive(std::uint32_t id)
{
    std::lock_guard active(m_activeLock);
    m_activeIds.insert(id);
}

void LinkRequests::receiveActive(std::set<std::uint32_t> ids)
{
    std::lock_guard active(m_activeLock);
    // After markActive(9), a first report without 9 moves it to the previous set, where isActive
    // still finds it; a second such report overwrites that set and 9 is gone.
    m_previousActiveIds = std::move(m_activeIds);
    m_activeIds = std::move(ids);
}

void LinkRequests::forgetActive(std::uint32_t id)
{
    std::lock_guard active(m_activeLock);
    m_activeIds.erase(id);
    m_previousActiveIds.erase(id);
}

void LinkRequests::clearActive()
{
    std::lock_guard active(m_activeLock);
    m_activeIds.clear();
    m_previousActiveIds.clear();
}

void LinkRequests::wakeUp()
{
    {
        std::lock_guard lock(m_wakeLock);
        ++m_wakeCount;
    }
    m_wake.notify_one();
}

bool LinkRequests::waitForWork(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_wakeLock);
    // Testing the count lets a wake-up that came before the wait return at once, and ignores
    // spurious ones.
    if (!m_wake.wait_for(lock, limit, [this] { return m_wakeCount > 0; }))
        return false;
    // Takes one wake-up per call: three wakeUp calls let three waits return true.
    --m_wakeCount;
    return true;
}

} // namespace dvr
