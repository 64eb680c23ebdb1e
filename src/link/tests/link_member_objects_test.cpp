// Tests of the supervision and the request table a recorder link keeps between its passes.
#include "link/link_requests.h"
#include "link/link_supervision.h"

#include <UnitTest++/UnitTestPP.h>

#include <chrono>
#include <ctime>
#include <optional>
#include <vector>

using dvr::LinkRequest;
using dvr::LinkRequests;
using dvr::LinkSupervision;

SUITE(LinkMemberObjects)
{
    // With a 20 s time-out the deadline lies 10 s after the last line: past it a ping is awaited
    // (and sent only while connected); past the next deadline with the ping still awaited the link
    // is lost; any line in between renews the deadline and forgets the ping.
    TEST(KeepAlivePingsOnceAfterHalfTheTimeOutAndThenDeclaresTheLinkLost)
    {
        using KeepAlive = LinkSupervision::KeepAlive;
        std::time_t const start = 1000;
        LinkSupervision connected;
        connected.alive(start, 20);
        CHECK(connected.step(start + 10, 20, true) == KeepAlive::Nothing);
        CHECK(connected.step(start + 11, 20, true) == KeepAlive::Ping);
        CHECK(connected.step(start + 21, 20, true) == KeepAlive::Nothing);
        CHECK(connected.step(start + 22, 20, true) == KeepAlive::CloseLost);

        LinkSupervision renewed;
        renewed.alive(start, 20);
        CHECK(renewed.step(start + 11, 20, true) == KeepAlive::Ping);
        renewed.alive(start + 12, 20);
        CHECK(renewed.step(start + 23, 20, true) == KeepAlive::Ping);

        LinkSupervision lost;
        lost.alive(start, 20);
        CHECK(lost.step(start + 11, 20, false) == KeepAlive::Nothing);
        CHECK(lost.step(start + 22, 20, false) == KeepAlive::CloseLost);
    }

    // A lost link is opened again half a second after the delay that followed the last attempt; the
    // delay grows by 1.3 each attempt up to the first one of 30 s or more; a close puts it back to 1 s.
    TEST(ReopeningWaitsLongerAfterEachAttemptUntilTheLinkCloses)
    {
        LinkSupervision supervision;
        double now = 100;
        std::optional<float> due = supervision.reconnectDue(now);
        CHECK(due.has_value() && *due == 1.0f);
        supervision.reconnectAttempted(now, due.value_or(1.0f));
        CHECK(!supervision.reconnectDue(now + 1.3 + 0.49).has_value());
        due = supervision.reconnectDue(now + 1.3 + 0.51);
        CHECK(due.has_value());
        CHECK_CLOSE(1.3, due.value_or(0), 1e-5);
        for (int attempt = 0; attempt < 20 && due; ++attempt) {
            now += 1000;
            due = supervision.reconnectDue(now);
            supervision.reconnectAttempted(now, due.value_or(0));
        }
        now += 1000;
        due = supervision.reconnectDue(now);
        CHECK(due.has_value() && *due >= 30.0f && *due < 40.0f);
        supervision.resetReconnectDelay();
        supervision.reconnectAttempted(now, 30.0f);
        CHECK(!supervision.reconnectDue(now + 1.49).has_value());
        CHECK(supervision.reconnectDue(now + 1.5).has_value());
    }

    // An entry answered once leaves at its first answer; a repeated one stays and is renewed after a
    // login in the order of the ids.
    TEST(ARequestAnsweredOnceLeavesAtItsFirstAnswer)
    {
        LinkRequests requests;
        dvrSharedObject<dvrResponseHandler> const none;
        std::uint32_t const repeated = requests.takeId();
        std::uint32_t const once = requests.takeId();
        CHECK_EQUAL(1u, repeated);
        CHECK_EQUAL(2u, once);
        requests.enter(once, LinkRequest{dvr::US("ping"), none, -1, true, false});
        requests.enter(repeated, LinkRequest{dvr::US("getrequests"), none, 10000, false, true});
        requests.takeAnswerHandler(once);
        requests.takeAnswerHandler(repeated);
        CHECK(requests.find(once) == nullptr);
        CHECK(requests.find(repeated) != nullptr);
        CHECK(requests.renewedIds() == std::vector<std::uint32_t>{repeated});
        CHECK(requests.erase(repeated));
        CHECK(!requests.erase(repeated));
    }

    // Each request goes out once per login: one entered just before a login and renewed by it is not
    // sent again by its sender, one entered after the login goes out by its sender alone, and an id
    // entered anew (after a wrap of the counter) is a new request.
    TEST(ARequestGoesOutOncePerLogin)
    {
        LinkRequests requests;
        dvrSharedObject<dvrResponseHandler> const none;
        std::uint32_t const before = requests.takeId();
        requests.enter(before, LinkRequest{dvr::US("sql SELECT 1"), none, -1, false, true});
        CHECK(requests.claimSend(before));
        CHECK(!requests.claimSend(before));

        requests.startLogin();
        CHECK(!requests.claimSend(before));
        CHECK(requests.takeRenewal() == std::vector<std::uint32_t>{before});
        CHECK(requests.takeRenewal().empty());

        std::uint32_t const after = requests.takeId();
        requests.enter(after, LinkRequest{dvr::US("sql SELECT 2"), none, -1, false, true});
        CHECK(requests.claimSend(after));
        CHECK(!requests.claimSend(after));
        CHECK(requests.erase(after));
        requests.enter(after, LinkRequest{dvr::US("sql SELECT 3"), none, -1, false, true});
        CHECK(requests.claimSend(after));

        // The next login renews both and lets each go out once more.
        requests.startLogin();
        CHECK((requests.takeRenewal() == std::vector<std::uint32_t>{before, after}));
        CHECK(!requests.claimSend(after));
    }

    // A sent request counts as running until two reports of the server's live requests in a row
    // leave it out.
    TEST(ARequestCountsAsRunningUntilTwoReportsInARowLeaveItOut)
    {
        LinkRequests requests;
        requests.markActive(7);
        CHECK(requests.isActive(7));
        requests.receiveActive({});
        CHECK(requests.isActive(7));
        requests.receiveActive({});
        CHECK(!requests.isActive(7));
        requests.receiveActive({7});
        requests.forgetActive(7);
        CHECK(!requests.isActive(7));
    }

    // Every wake-up is consumed once; without one the wait ends at its limit.
    TEST(EachWakeUpEndsOneWait)
    {
        LinkRequests requests;
        requests.wakeUp();
        requests.wakeUp();
        CHECK(requests.waitForWork(std::chrono::milliseconds(0)));
        CHECK(requests.waitForWork(std::chrono::milliseconds(0)));
        CHECK(!requests.waitForWork(std::chrono::milliseconds(1)));
    }
}
