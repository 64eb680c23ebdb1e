// Accounts from the browser in Debian's Chromium at 1280 x 800 against a daemon on loopback that has
// no user yet (tests/browser/users.js): the settings page asks for the first user, who becomes the
// administrator and logs the browser in; a permission group is added and given the web login and live
// rights; a second user, refused a short password and then made, joins it, lands on the live view and
// is refused the settings;
// his page, opened from the menu, removes him after the question. The accounts reach dvr.conf with
// their passwords scrambled; a confirmed restart from the system menu ends the daemon with status 72.
// The screenshots stay in the build tree (test-output/e2e_browser_users).
#include "browser_script.h"
#include "daemon_home.h"
#include "daemon_process.h"
#include "protocol_session.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>
#include <json/json.h>

#include <filesystem>
#include <optional>
#include <string>

using namespace std::chrono_literals;
using dvr::e2e::DaemonProcess;
using dvr::e2e::startedLine;
using dvr::e2e::waitForListener;

namespace {

std::string listed(Json::Value const& list)
{
    std::string all;
    for (Json::Value const& item : list)
        all += item.asString() + "|";
    return all;
}

} // namespace

SUITE(DaemonBrowserUsers)
{
    TEST(TheFirstUserIsAskedForAndUsersAreAddedAndRemovedFromTheBrowser)
    {
        int const port = dvr::e2e::freeLoopbackPort();
        REQUIRE CHECK(port > 0);
        dvr::e2e::DaemonHome home;
        std::string const server = "c0000000-0000-4000-8000-000000000081";
        std::string settings;
        for (std::string const& line :
             {std::string("set global global converteduserstogroups int 1"), "adddevice httpserver " + server,
              "set device " + server + " protocols int 1", "set device " + server + " requireauth int 1",
              "set device " + server + " port int " + std::to_string(port)})
            settings += line + "\n";
        REQUIRE CHECK(home.writeSettings(settings + dvr::e2e::recordingSpaceLines()));
        std::filesystem::path const screenshots = VORELT_USERS_SCREENSHOTS;
        std::filesystem::remove_all(screenshots);
        std::filesystem::create_directories(screenshots);
        DaemonProcess daemon(home.arguments(), home.options());
        REQUIRE CHECK(daemon.started());
        REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), startedLine, 120s));
        REQUIRE CHECK(waitForListener(port, 30s));

        Json::Value const result =
            dvr::e2e::browserResult("users.js", std::to_string(port) + " '" + screenshots.string() + "'", 220);

        CHECK_EQUAL("Add user", result["firstTitle"].asString());
        // The first user logged the browser in: the session's token and the account.
        CHECK_EQUAL("hash|user|", listed(result["cookies"]));
        CHECK(listed(result["usersAfterFirst"]).starts_with("alice"));
        CHECK_EQUAL("Password is too short.", result["shortPassword"].asString());
        CHECK(listed(result["usersAfterSecond"]).find("bob") != std::string::npos);
        // The group's page puts its members first; bob, in it, watches live and may not set up.
        CHECK(listed(result["groupTabs"]).starts_with("Members|"));
        CHECK_EQUAL("/live", result["bobLanded"].asString());
        CHECK_EQUAL("Unauthorized access", result["bobSettings"].asString());
        CHECK_EQUAL(0, result["bobMenu"].asInt());
        CHECK(result["question"].asString().starts_with("Remove user bob"));
        CHECK(listed(result["usersAfterRemoval"]).find("bob") == std::string::npos);

        // Her own new password lets alice in; the old one does not.
        CHECK_EQUAL("Passwords do not match.", result["mismatch"].asString());
        CHECK_EQUAL("/live", result["newPasswordLanded"].asString());
        CHECK(!result["oldPassword"].asString().empty());

        // The settings file keeps alice, scrambled, and not bob.
        CHECK(daemon.waitForFile(home.settingsFile(), "loginname string alice\n", 90s));
        std::string const saved = dvr::e2e::readFile(home.settingsFile());
        CHECK(saved.find("Op3n-Sesame") == std::string::npos && saved.find("N3w-Sesame") == std::string::npos);
        CHECK(saved.find("loginname string bob") == std::string::npos);

        for (char const* name : {"first-user.png", "group.png", "users.png", "users-remove.png", "password.png"})
            CHECK_CASE(name, std::filesystem::exists(screenshots / name) &&
                                 std::filesystem::file_size(screenshots / name) > 0);

        // The confirmed restart ends the daemon with the restart status.
        CHECK(result["restartQuestion"].asString() == "Are you sure you want to restart?");
        CHECK(result["restartNotice"].asString().find("Please wait one minute and refresh the page.") !=
              std::string::npos);
        std::optional<int> const status72 = daemon.wait(60s);
        CHECK(status72.has_value() && *status72 == 72);

        // Started again, as the run command and the watchdog do on that status, the recorder serves
        // its pages once more, and alice's new password lets her in.
        DaemonProcess again(home.arguments(), home.options());
        REQUIRE CHECK(again.started());
        REQUIRE CHECK(again.waitForFile(again.logFile(), startedLine, 120s));
        REQUIRE CHECK(waitForListener(port, 30s));
        CHECK_EQUAL("200", dvr::e2e::shellOutput("curl -s -o /dev/null -w '%{http_code}' -u alice:N3w-Sesame "
                                                 "http://127.0.0.1:" +
                                                     std::to_string(port) + "/statistics",
                                                 30));
    }
}
