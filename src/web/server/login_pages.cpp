// Which login pages the web server closes: the oldest beyond the bounds, and the overdue.
#include "web/server/login_pages.h"

#include "web/websocket_limits.h"

#include <algorithm>
#include <utility>

namespace dvr {

// Keeps the open login pages in one list in opening order, so the first match from the front is
// the oldest. Adding a page first takes out those that must make room and appends the newcomer
// last, which is why it cannot be chosen itself; the deadline check takes pages off the front.
std::vector<WebPageSession*> LoginPages::add(WebPageSession* page, std::string host, std::int64_t nowMs)
{
    std::vector<WebPageSession*> closing;
    auto const fromHost = static_cast<std::size_t>(
        std::count_if(m_pages.begin(), m_pages.end(), [&host](Entry const& entry) { return entry.host == host; }));
    if (fromHost >= WebSocketLimits::maxPagesBeforeLoginPerAddress)
        takeOldest(&host, closing);
    // Tested after the address's bound, whose closing has already shortened the list: with both
    // bounds just reached, one page is closed and not two.
    if (m_pages.size() >= WebSocketLimits::maxPagesBeforeLogin)
        takeOldest(nullptr, closing);
    m_pages.push_back(Entry{page, std::move(host), nowMs});
    return closing;
}

std::vector<WebPageSession*> LoginPages::takeOverdue(std::int64_t nowMs)
{
    std::vector<WebPageSession*> overdue;
    // In opening order: the first one still within its time ends the search.
    while (!m_pages.empty() && nowMs - m_pages.front().openedMs > WebSocketLimits::loginDeadlineMs) {
        overdue.push_back(m_pages.front().page);
        m_pages.pop_front();
    }
    return overdue;
}

void LoginPages::remove(WebPageSession const* page)
{
    m_pages.remove_if([page](Entry const& entry) { return entry.page == page; });
}

void LoginPages::takeOldest(std::string const* host, std::vector<WebPageSession*>& out)
{
    auto const oldest = std::find_if(m_pages.begin(), m_pages.end(),
                                     [host](Entry const& entry) { return host == nullptr || entry.host == *host; });
    if (oldest == m_pages.end())
        return;
    // The page is copied out before the erase, which destroys the entry.
    out.push_back(oldest->page);
    m_pages.erase(oldest);
}

} // namespace dvr
