// dvr::LoginPages: the web server's count of the login pages open now, by address and age, which
// decides which of them to close when too many are open or one has waited too long for its login.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace dvr {

class WebPageSession;

// Lists pages the server owns elsewhere (not owned here), in the order they opened. The bounds are
// dvr::WebSocketLimits' maxPagesBeforeLogin, maxPagesBeforeLoginPerAddress and loginDeadlineMs; times
// are steady ms. No lock of its own: the server calls it under its page lock. A page this returns
// for closing leaves the list at once, so that it is counted no more while it ends.
class LoginPages {
public:
    // Lists a newly opened page from the address; the pages that must close to make room for it: the
    // oldest of its address when the address has its bound already, then the oldest of all when the
    // total is reached. The newcomer itself is never among them.
    std::vector<WebPageSession*> add(WebPageSession* page, std::string host, std::int64_t nowMs);
    // The pages open longer than the login deadline, now taken out of the list.
    std::vector<WebPageSession*> takeOverdue(std::int64_t nowMs);
    // Takes the page out of the list, when it is there (it ended by itself).
    void remove(WebPageSession const* page);
    std::size_t size() const { return m_pages.size(); }

private:
    struct Entry {
        WebPageSession* page;
        std::string host;
        std::int64_t openedMs;
    };
    // Takes the oldest entry (of host, when not null) out and appends its page to out.
    void takeOldest(std::string const* host, std::vector<WebPageSession*>& out);

    std::list<Entry> m_pages; // in opening order
};

} // namespace dvr
