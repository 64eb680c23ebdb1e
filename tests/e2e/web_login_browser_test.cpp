// The login page in Debian's Chromium against the daemon on loopback, with "requireauth" on: an
// administrator and a user who may only log in from the web and watch live each log in through the
// login window, get the cookies "hash" (32 hexadecimal digits) and "user" (the account's UUID) and
// are sent on by their rights: both may watch live video, so both to the live view "/live". The login
// form lies inside a 1280 x 800 window, kept as "screenshots/login/login.png" in the test's working folder.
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

namespace {

// 32 lower-case hexadecimal digits.
bool isHash(std::string const& text)
{
    return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The browser's login as its JSON line, with a screenshot of the login page in shot when not empty;
// null when the script failed.
Json::Value browserLogin(int port, std::string const& login, std::string const& password, std::string const& shot = {})
{
    int status = -1;
    std::string const output =
        dvr::e2e::shellOutput("node " VORELT_BROWSER_DIR "/login.js " + std::to_string(port) + " " + login + " " +
                                  password + (shot.empty() ? "" : " '" + shot + "'") + " 2>&1",
                              90, &status);
    Json::Value value;
    std::size_t const line = output.rfind("{\"");
    if (status != 0 || line == std::string::npos || !Json::Reader().parse(output.substr(line), value)) {
        UnitTest::CurrentTest::Results()->OnTestFailure(*UnitTest::CurrentTest::Details(),
                                                        ("the browser's login failed: " + output).c_str());
        return Json::Value();
    }
    return value;
}

} // namespace

SUITE(DaemonBrowserLogin)
{
    TEST(TheLoginPageSetsTheCookiesAndSendsEachUserToTheStartPageOfItsRights)
    {
        int const port = dvr::e2e::freeLoopbackPort();
        REQUIRE CHECK(port > 0);
        dvr::e2e::DaemonHome home;
        std::string const server = "c0000000-0000-4000-8000-000000000061";
        std::string const admin = "c0000000-0000-4000-8000-0000000000a1";
        std::string const viewer = "c0000000-0000-4000-8000-0000000000b1";
        std::string const group = "c0000000-0000-4000-8000-0000000000c1";
        // Users made here keep the group given them: no conversion of old per-user rights.
        REQUIRE CHECK(home.writeSettings(
            "set global global converteduserstogroups int 1\n"
            "adduser " + admin + " Op3n-Sesame\n"
            "set user " + admin + " loginname string alice\n"
            "addgroup " + group + "\n"
            "set group " + group + " c_remote int 1\n"
            "set group " + group + " c_live int 1\n"
            "adduser " + viewer + " W4tch-Only\n"
            "set user " + viewer + " loginname string bob\n"
            "set user " + viewer + " group string " + group + "\n"
            "adddevice httpserver " + server + "\n"
            "set device " + server + " protocols int 1\n"
            "set device " + server + " requireauth int 1\n"
            "set device " + server + " port int " + std::to_string(port) + "\n"));
        DaemonProcess daemon(home.arguments(), home.options());
        REQUIRE CHECK(daemon.started());
        REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), startedLine, 120s));
        REQUIRE CHECK(waitForListener(port, 30s));

        std::filesystem::path const shots = std::filesystem::current_path() / "screenshots" / "login";
        std::filesystem::create_directories(shots);
        Json::Value const alice = browserLogin(port, "alice", "Op3n-Sesame", (shots / "login.png").string());
        CHECK(alice["form"].asBool());
        CHECK(std::filesystem::is_regular_file(shots / "login.png"));
        CHECK(isHash(alice["hash"].asString()));
        CHECK_EQUAL(admin, alice["user"].asString());
        CHECK_EQUAL("/live", alice["path"].asString());
        CHECK_EQUAL("Strict", alice["sameSite"].asString());

        Json::Value const bob = browserLogin(port, "bob", "W4tch-Only");
        CHECK(isHash(bob["hash"].asString()));
        CHECK_EQUAL(viewer, bob["user"].asString());
        CHECK_EQUAL("/live", bob["path"].asString());
        CHECK(bob["hash"].asString() != alice["hash"].asString());

        CHECK(!daemon.ended());
        daemon.signal(SIGTERM);
        CHECK(daemon.wait(60s).has_value());
    }
}
