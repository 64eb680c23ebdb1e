// The settings page in Debian's Chromium against the daemon on loopback, with "requireauth" on: an
// administrator logs in, the page's WebSocket brings the settings menu and the first settings window,
// and a click on the users heading opens the users window, which the menu then marks as selected.
#include "daemon_home.h"
#include "daemon_process.h"
#include "protocol_session.h"

#include <UnitTest++/UnitTestPP.h>
#include <json/json.h>

#include <filesystem>
#include <string>

using namespace std::chrono_literals;
using dvr::e2e::DaemonProcess;
using dvr::e2e::startedLine;
using dvr::e2e::waitForListener;

SUITE(DaemonBrowserSettings)
{
    TEST(AnAdministratorGetsTheMenuAndOpensTheUsersWindow)
    {
        int const port = dvr::e2e::freeLoopbackPort();
        REQUIRE CHECK(port > 0);
        dvr::e2e::DaemonHome home;
        std::string const server = "c0000000-0000-4000-8000-000000000071";
        std::string const admin = "c0000000-0000-4000-8000-0000000000a7";
        REQUIRE CHECK(home.writeSettings("set global global converteduserstogroups int 1\n"
                                         "adduser " + admin + " Op3n-Sesame\n"
                                         "set user " + admin + " loginname string alice\n"
                                         "adddevice httpserver " + server + "\n"
                                         "set device " + server + " protocols int 1\n"
                                         "set device " + server + " requireauth int 1\n"
                                         "set device " + server + " port int " + std::to_string(port) + "\n"));
        DaemonProcess daemon(home.arguments(), home.options());
        REQUIRE CHECK(daemon.started());
        REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), startedLine, 120s));
        REQUIRE CHECK(waitForListener(port, 30s));

        int status = -1;
        std::string const output = dvr::e2e::shellOutput("node " VORELT_BROWSER_DIR "/settings.js " +
                                                             std::to_string(port) + " alice Op3n-Sesame 2>&1",
                                                         100, &status);
        Json::Value result;
        std::size_t const line = output.rfind("{\"");
        bool const parsed =
            status == 0 && line != std::string::npos && Json::Reader().parse(output.substr(line), result);
        CHECK(parsed);
        if (!parsed)
            UnitTest::CurrentTest::Results()->OnTestFailure(*UnitTest::CurrentTest::Details(), output.c_str());
        Json::Value const& submenus = result["submenus"];
        REQUIRE CHECK(submenus.isArray() && submenus.size() >= 9);
        CHECK_EQUAL("settings", submenus[0].asString());
        std::string all;
        for (Json::Value const& id : submenus)
            all += id.asString() + " ";
        CHECK(all.find("users groups networkConnections networkCameras") != std::string::npos);
        CHECK(all.find("devices buttons counters rules") != std::string::npos);
        CHECK(!result["first"].asString().empty());
        CHECK_EQUAL("users", result["selected"].asString());

        CHECK(!daemon.ended());
        daemon.signal(SIGTERM);
        CHECK(daemon.wait(60s).has_value());
    }
}
