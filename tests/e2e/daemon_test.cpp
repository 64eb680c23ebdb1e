// The daemon as an outsider sees it: started, asked, stopped.
#include "daemon_process.h"

#include <UnitTest++/UnitTestPP.h>

#include <csignal>

using namespace std::chrono_literals;

SUITE(Daemon)
{
    TEST(VersionIsPrintedAndTheDaemonEnds)
    {
        dvr::e2e::DaemonProcess daemon({"--version"});
        REQUIRE CHECK(daemon.started());
        CHECK_EQUAL(0, daemon.wait(30s).value_or(-1));
        CHECK_EQUAL(std::string("voreltd ") + VORELT_VERSION + "\n", daemon.output());
    }

    TEST(RunsUntilAskedToStop)
    {
        dvr::e2e::DaemonProcess daemon({});
        REQUIRE CHECK(daemon.started());
        CHECK(daemon.waitForOutput("running", 30s));
        daemon.signal(SIGTERM);
        CHECK_EQUAL(0, daemon.wait(30s).value_or(-1));
    }
}
