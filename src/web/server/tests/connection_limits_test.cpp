// The accepter's limits and the connection task's serving: 50 connections held and the 51st closed
// without a byte, a head cut at its deadline, stops with open connections, and the WebSocket paths.
#include "testing/eventually.h"
#include "testing/log_capture.h"
#include "tools/steady_clock.h"
#include "web/web_network.h"
#include "web/server/tests/web_server_fixture.h"

#include <UnitTest++/UnitTest++.h>
#include <wx/log.h>

#include <memory>
#include <vector>

using dvr::testing::eventually;
using webserver_fixture::ServerFixture;

SUITE(ConnectionLimits)
{
    TEST_FIXTURE(ServerFixture, TheFiftyFirstConnectionIsClosedWithoutAByte)
    {
        REQUIRE CHECK(start());
        std::vector<std::unique_ptr<web_testing::RawClient>> held;
        for (int i = 0; i < 50; ++i)
            held.push_back(std::make_unique<web_testing::RawClient>(server.port()));
        REQUIRE CHECK(eventually("50 open connections", [this] { return server.openConnectionCount() == 50; }));
        web_testing::RawClient refused(server.port());
        CHECK(refused.endsWithoutBytes());
        held.clear();
        REQUIRE CHECK(eventually("the held connections ended", [this] { return server.openConnectionCount() == 0; }));
        CHECK_EQUAL(200, ask("GET /favicon.ico HTTP/1.1\r\n\r\n").status);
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
        port << dvr::US("device") << dvr::US("x") << dvr::US("port") << dvr::US("int") << dvr::UString::fromUTF8(std::to_string(wanted));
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
