// The accepter's limits and the connection task's serving: connections that send nothing or send
// their heads slowly within their bounds, a head cut at its deadline, stops with open connections, and
// the WebSocket paths.
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"
#include "testing/loopback_connect.h"
#include "tools/steady_clock.h"
#include "web/server/http_server_accepter_thread.h"
#include "web/server/tests/web_server_fixture.h"
#include "web/web_network.h"

#include <UnitTest++/UnitTest++.h>
#include <wx/log.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using dvr::testing::eventually;
using webserver_fixture::ServerFixture;

SUITE(ConnectionLimits)
{
    // Connections that send nothing are held without a task; those of one address beyond its share
    // close the ones held longest, and a request from elsewhere is answered at once.
    TEST_FIXTURE(ServerFixture, HeldConnectionsThatSendNothingTakeTurnsInTheirShare)
    {
        REQUIRE CHECK(start());
        std::vector<int> held;
        for (int i = 0; i < 300; ++i) {
            held.push_back(dvr::testing::connectFrom("127.0.0.2", server.port()));
            REQUIRE CHECK(held.back() >= 0);
        }
        std::size_t const share = dvrHTTPServerAccepterThread::sc_maxBeforeHeadPerAddress;
        REQUIRE CHECK(eventually("the address's share held", [&] { return server.openConnectionCount() == share; }));
        CHECK_EQUAL(200, ask("GET /favicon.ico HTTP/1.1\r\n\r\n").status);
        // The first were closed to make room.
        char byte = 0;
        CHECK_EQUAL(0, static_cast<int>(::recv(held.front(), &byte, 1, 0)));
        for (int fd : held)
            ::close(fd);
        REQUIRE CHECK(eventually("the held connections ended", [this] { return server.openConnectionCount() == 0; }));
    }

    // A client that opens connections from the requester's own address as fast as the server takes
    // them, each sending the first byte of a head and no more: requests are still answered, each of
    // several times, while no more than the bounds' tasks run.
    TEST_FIXTURE(ServerFixture, AFloodOfSlowHeadsLetsARequestThrough)
    {
        REQUIRE CHECK(start());
        auto flood = std::make_unique<dvr::testing::ConnectionFlood>("127.0.0.1", server.port(), "G");
        REQUIRE CHECK(eventually("the flood runs", [&] { return flood->opened() > 500; }));
        std::vector<double> seconds;
        for (int round = 0; round < 5; ++round) {
            auto const started = std::chrono::steady_clock::now();
            int const status = ask("GET /favicon.ico HTTP/1.1\r\n\r\n").status;
            seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
            CHECK_CASE_EQUAL(std::to_string(round), 200, status);
            CHECK(server.openConnectionCount() <=
                  dvrHTTPServerAccepterThread::sc_maxBeforeHead + dvrHTTPServerAccepterThread::sc_maxOpenTasks);
        }
        int const opened = flood->opened();
        flood.reset();
        std::printf("requests during the flood of %d connections took", opened);
        for (double value : seconds)
            std::printf(" %.3f", value);
        std::printf(" s\n");
    }

    TEST_FIXTURE(ServerFixture, AHeadIsCutAtItsDeadlineAndTheServerRunsOn)
    {
        dvr::ManualSteadyClock clock;
        REQUIRE CHECK(start());
        web_testing::RawClient slow(server.port());
        // The first head's time counts from the connection, which the server holds once it counts it.
        REQUIRE CHECK(eventually("the connection is open", [this] { return server.openConnectionCount() == 1; }));
        clock.advance(std::chrono::milliseconds(dvr::WebNetwork::sc_headDeadlineMs + 1));
        slow.write("GET /favicon.ico HTTP/1.1\r\nHost: x\r\n\r\n");
        CHECK(slow.endsWithoutBytes());
        CHECK_EQUAL(200, ask("GET /favicon.ico HTTP/1.1\r\n\r\n").status);
    }

    TEST_FIXTURE(ServerFixture, MalformedAndOverlongHeadsEndOnlyTheirConnection)
    {
        dvr::testing::LogCapture captured;
        REQUIRE CHECK(start());
        std::string overlong = "GET / HTTP/1.1\r\n";
        for (int line = 0; line < 9; ++line)
            overlong += "X-Pad: " + std::string(1000, 'a') + "\r\n";
        for (std::string const& bad : {std::string("GARBAGE\r\n\r\n"), overlong + "\r\n"}) {
            web_testing::RawClient client(server.port());
            client.write(bad);
            CHECK(client.endsWithoutBytes());
        }
        CHECK_EQUAL(200, ask("GET /favicon.ico HTTP/1.1\r\n\r\n").status);
        CHECK(eventually("both refusals logged", [&captured] {
            wxLog::FlushActive();
            return captured.contains("was malformed; its connection is closed") &&
                   captured.contains("was longer than the bound; its connection is closed");
        }));
    }

    TEST_FIXTURE(ServerFixture, StoppingAbortsOpenConnectionsAndFreesThePort)
    {
        REQUIRE CHECK(start());
        int const port = server.port();
        std::vector<std::unique_ptr<web_testing::RawClient>> held;
        for (int i = 0; i < 5; ++i)
            held.push_back(std::make_unique<web_testing::RawClient>(port));
        REQUIRE CHECK(eventually("5 open connections", [this] { return server.openConnectionCount() == 5; }));
        server.deinit();
        CHECK_EQUAL(-1, server.port());
        for (auto& client : held)
            CHECK(client->endsWithoutBytes());
    }

    TEST_FIXTURE(ServerFixture, WebSocketPathsOpenPagesOrAnswer404)
    {
        server.getSettingSet()->setIn(dvr::US("requireauth"), 0);
        REQUIRE CHECK(start());
        std::string const upgrade = "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                                    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nHost: x\r\n\r\n";
        {
            web_testing::RawClient view(server.port());
            view.write("GET /webview HTTP/1.1\r\n" + upgrade);
            std::string const head = view.head();
            CHECK(head.find("101") != std::string::npos);
            CHECK(head.find("s3pPLMBiTxaQ9kYGzzhZRbK+xOo=") != std::string::npos);
            CHECK(eventually("the view page is kept", [this] { return server.pageCount() == 1; }));
        }
        CHECK(eventually("the closed page went", [this] { return server.pageCount() == 0; }));
        CHECK_EQUAL(404, ask("GET /webview/ HTTP/1.1\r\n" + upgrade).status);
        web_testing::RawClient images(server.port());
        images.write("GET /webviewimages?webview=7 HTTP/1.1\r\n" + upgrade);
        CHECK(images.endsWithoutBytes());
    }

    TEST_FIXTURE(ServerFixture, RestartListensOnTheNewPort)
    {
        REQUIRE CHECK(start());
        int const before = server.port();
        int wanted = 0;
        {
            web_testing::Endpoint probe; // a port that is free once the probe goes
            wanted = probe.port();
        }
        dvrCommand port(dvr::US("set"));
        port << dvr::US("device") << dvr::US("x") << dvr::US("port") << dvr::US("int")
             << dvr::UString::fromUTF8(std::to_string(wanted));
        server.handleCommand(port);
        CHECK_EQUAL(before, server.port());
        dvrCommand restart(dvr::US("set"));
        restart << dvr::US("device") << dvr::US("x") << dvr::US("restart") << dvr::US("int") << dvr::US("1");
        server.handleCommand(restart);
        CHECK(eventually("the new port", [&] { return server.port() == wanted; }));
        CHECK_EQUAL(200, ask("GET /favicon.ico HTTP/1.1\r\n\r\n").status);
    }

    TEST_FIXTURE(ServerFixture, UrlsFollowTheFirstAccepter)
    {
        CHECK_EQUAL("http://h:-1", server.url(dvr::US("h")).getUTF8());
        REQUIRE CHECK(start());
        std::string const port = std::to_string(server.port());
        CHECK_EQUAL("http://h:" + port + "/onvif/device_service", server.deviceServiceXaddr(dvr::US("h")).getUTF8());
        server.deinit();
        server.getSettingSet()->setIn(dvr::US("protocols"), 2);
        server.getSettingSet()->setIn(dvr::US("sslport"), 0);
        REQUIRE CHECK(start());
        CHECK_EQUAL("https://h:" + std::to_string(server.port()), server.url(dvr::US("h")).getUTF8());
    }
}
