// The count of login pages: which of them close for a newcomer beyond the bound of its address or of
// all, and which at the login deadline.
#include "web/server/login_pages.h"

#include "testing/case_check.h"
#include "web/server/web_page_session.h"
#include "web/websocket_limits.h"

#include <UnitTest++/UnitTest++.h>

#include <string>
#include <vector>

namespace {

class Page final : public dvr::WebPageSession {
public:
    bool start() override { return true; }
    bool finished() const override { return false; }
    void end() override {}
    void cut() override {}
};

using Limits = dvr::WebSocketLimits;

} // namespace

SUITE(LoginPages)
{
    TEST(ANewcomerClosesTheOldestOfItsAddressThenOfAll)
    {
        std::size_t const perAddress = Limits::maxPagesBeforeLoginPerAddress;
        std::size_t const addresses = Limits::maxPagesBeforeLogin / perAddress;
        std::vector<Page> pages(Limits::maxPagesBeforeLogin + 3);
        dvr::LoginPages list;
        std::size_t next = 0;
        // Every address up to its bound, so that the total is reached as well.
        for (std::size_t address = 0; address < addresses; ++address)
            for (std::size_t i = 0; i < perAddress; ++i)
                CHECK(list.add(&pages[next++], "10.0.0." + std::to_string(address), 0).empty());
        CHECK_EQUAL(Limits::maxPagesBeforeLogin, list.size());

        struct Case {
            char const* name;
            std::string host;
            dvr::WebPageSession* closed; // the one page closed
        };
        Case const cases[] = {
            // At its own bound: the oldest of its address, which also makes room in the total.
            {"address at its bound", "10.0.0.1", &pages[perAddress]},
            // A new address: the oldest of all.
            {"new address", "10.0.0.200", &pages[0]},
            {"new address again", "10.0.0.201", &pages[1]},
        };
        for (Case const& c : cases) {
            std::vector<dvr::WebPageSession*> const closed = list.add(&pages[next++], c.host, 0);
            CHECK_CASE_EQUAL(c.name, 1u, closed.size());
            CHECK_CASE(c.name, !closed.empty() && closed.front() == c.closed);
            CHECK_CASE_EQUAL(c.name, Limits::maxPagesBeforeLogin, list.size());
        }
    }

    TEST(PagesCloseAtTheirDeadlineAndLeaveWhenTheyEnd)
    {
        Page first, second, third;
        dvr::LoginPages list;
        list.add(&first, "a", 1000);
        list.add(&second, "a", 2000);
        list.add(&third, "b", 3000);
        CHECK(list.takeOverdue(1000 + Limits::loginDeadlineMs).empty());
        std::vector<dvr::WebPageSession*> const overdue = list.takeOverdue(2001 + Limits::loginDeadlineMs);
        CHECK(overdue == (std::vector<dvr::WebPageSession*>{&first, &second}));
        list.remove(&third);
        list.remove(&third);
        CHECK_EQUAL(0u, list.size());
    }
}
