// Tests of the command URL thread against loopback servers: which queued commands it sends, in which
// order and with which pause, and what a clear or the end of the thread drops. A first command to a
// server that never answers holds the thread for its one-second time-out while the test queues more.
#include "network/url_command_thread.h"

#include "network/tests/http_loopback.h"
#include "network/tests/local_http_server.h"

#include <UnitTest++/UnitTestPP.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string pathOf(std::string const& request)
{
    std::size_t const start = request.find(' ') + 1;
    return request.substr(start, request.find(' ', start) - start);
}

struct BlockedThread {
    dvr::testing::LocalHttpServer silent;
    dvr::testing::HttpLoopback server{204};
    std::unique_ptr<dvrURLThread> thread = std::make_unique<dvrURLThread>(false, 1);

    // Starts the command that holds the thread and gives the thread time to take it.
    void block()
    {
        thread->pushUrl(wxString::FromUTF8(silent.url("/hang")), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }

    wxString url(char const* path) const { return wxString::FromUTF8(server.url(path)); }
};

} // namespace

SUITE(URLCommandThread)
{
    TEST(SendsTheLatestCommandOfEachKeyInKeyOrder)
    {
        BlockedThread fixture;
        REQUIRE CHECK(fixture.silent.port() != 0);
        fixture.block();
        fixture.thread->pushUrl(fixture.url("/nine"), 9);
        fixture.thread->pushUrl(fixture.url("/five-old"), 5);
        fixture.thread->pushUrl(fixture.url("/two"), 2);
        fixture.thread->pushUrl(fixture.url("/five"), 5);
        fixture.thread->pushUrl(fixture.url("/dropped"), 7);
        fixture.thread->clearCmd(7);
        std::vector<std::string> const requests = fixture.server.waitForRequests(4, 3000);
        REQUIRE CHECK_EQUAL(3u, requests.size());
        CHECK_EQUAL("/two", pathOf(requests[0]));
        CHECK_EQUAL("/five", pathOf(requests[1]));
        CHECK_EQUAL("/nine", pathOf(requests[2]));
    }

    TEST(ClearedAndLeftOverCommandsAreNeverSent)
    {
        BlockedThread fixture;
        REQUIRE CHECK(fixture.silent.port() != 0);
        fixture.block();
        fixture.thread->pushUrl(fixture.url("/a"), 1);
        fixture.thread->pushUrl(fixture.url("/b"), 2);
        fixture.thread->clearCmds();
        fixture.thread->pushUrl(fixture.url("/after-clear"), 3);
        std::vector<std::string> const requests = fixture.server.waitForRequests(2, 2000);
        REQUIRE CHECK_EQUAL(1u, requests.size());
        CHECK_EQUAL("/after-clear", pathOf(requests[0]));

        fixture.block();
        fixture.thread->pushUrl(fixture.url("/left-over"), 4);
        fixture.thread.reset();
        CHECK_EQUAL(1u, fixture.server.waitForRequests(2, 500).size());
    }

    TEST(KeepsThePauseBetweenTheStartsOfCommands)
    {
        dvr::testing::HttpLoopback server(204);
        dvrURLThread thread(false, 0);
        thread.setCmdDuration(200);
        auto const start = std::chrono::steady_clock::now();
        for (unsigned key = 0; key < 3; ++key)
            thread.pushUrl(wxString::FromUTF8(server.url("/" + std::to_string(key))), key);
        CHECK_EQUAL(3u, server.waitForRequests(3).size());
        CHECK(std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(400));
    }
}
