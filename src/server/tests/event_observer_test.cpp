// Tests of the event observer on a loopback connection: posted events reach the client one per run in
// posting order, a burst beyond the queue's bound is cut with a log line per lost event, and a run
// without an event sends nothing.
#include "server/event_observer.h"
#include "server/tests/request_fixture.h"

#include "rules/event.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"

#include <UnitTest++/UnitTestPP.h>

#include <cstdlib>
#include <string>

using servertest::ProtocolClient;
using servertest::RequestFixture;
using servertest::Response;

namespace event_observer_test {

void post(std::string const& text)
{
    dvr::Event::postEvent(dvrSharedObject<dvr::Event const>(
        new dvr::PlainTextEvent(1'700'000'000, dvr::UString::fromUTF8(text), dvr::UString())));
}

// The number of the event a reply carries: one event in XML whose text is "e" and the number, ended by
// a NUL byte; -1 for anything else.
int eventNumber(std::string const& reply)
{
    if (reply.empty() || reply.find('\0') != reply.size() - 1 || reply.find("<?xml") != 0)
        return -1;
    std::string const marker = "<string name=\"text\">e";
    std::size_t const start = reply.find(marker);
    if (start == std::string::npos)
        return -1;
    return std::atoi(reply.c_str() + start + marker.size());
}

TEST_FIXTURE(RequestFixture, EventsReachTheClientOnePerRunAndABurstIsCutAtTheBound)
{
    dvr::testing::LogCapture captured;
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(logIn(client, "alice", "s3cret"));
    client.request(4, 5, "observeevents");
    // The answer to a later request shows that the observer exists.
    client.request(5, -1, "getrequests");
    std::optional<Response> answer = client.readResponse();
    REQUIRE CHECK(answer.has_value());
    CHECK_EQUAL(5u, answer->id);

    for (int i = 0; i < 150; ++i)
        post("e" + std::to_string(i));
    // Posting is synchronous: every event the queue could not take is logged by now.
    wxLog::FlushActive();
    int overflows = 0;
    for (auto const& message : captured.messages())
        overflows += message.text.find("Event buffer overflow. Discarding event.") != std::string::npos ? 1 : 0;
    int received = 0;
    int last = -1;
    // One run delivers one event every 5 ms, so the queue takes half a second or more to empty: wait for
    // that, bounded in time, not for a count of echo rounds, whose pace is not the runs'.
    auto deliveredAll = [&] {
        client.request(100, -1, "echo mark");
        bool empty = true;
        for (;;) {
            answer = client.readResponse();
            REQUIRE CHECK(answer.has_value());
            if (answer->id == 100)
                break;
            empty = false;
            // In posting order; a run that took an event during the burst made room for a later one.
            int const number = eventNumber(answer->payload);
            CHECK(number > last);
            last = number;
            ++received;
        }
        // Every queued event delivered, and an echo with no event after the last: nothing more comes.
        return empty && received + overflows >= 150;
    };
    CHECK(dvr::testing::eventually("every queued event to arrive", deliveredAll));
    // Runs may take an event or two while the burst is still being posted.
    CHECK(received >= 100 && received < 150);
    CHECK_EQUAL(150, received + overflows);
}

} // namespace
