// The rule editor of the settings page in Debian's Chromium (tests/browser/rules.js, playwright-core)
// against the daemon on loopback with "requireauth" on, used with clicks and typing:
// - an administrator builds a rule of a Schedule condition, one hour cleared in its schedule dialog,
//   and a "Place a bookmark" action; the saved settings file holds the rule's lines, and after a
//   restart the rule runs and writes its bookmark file;
// - a login that may change the setup and the rules but not the users is refused an "adduser"
//   command action, the page shows the refusal, and the settings file gains no such line, while its
//   choice of "Some of the conditions are met" and a new name are saved;
// - on a camera of the local GStreamer source, the motion-area dialog of an "Area motion detection"
//   condition shows the camera's picture, each mouse stroke on its grid (one painting, one erasing)
//   sends the 1584-cell mask, the condition's line in the settings file holds the last area, and
//   after a restart the dialog shows that area again.
#include "browser_script.h"
#include "daemon_home.h"
#include "daemon_process.h"
#include "protocol_session.h"

#include "network/tests/local_rtsp_source.h"

#include <UnitTest++/UnitTestPP.h>
#include <json/json.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using dvr::e2e::DaemonProcess;
using dvr::e2e::startedLine;
using dvr::e2e::waitForListener;

namespace {

std::string const httpServer = "c0000000-0000-4000-8000-000000000091";
std::string const admin = "c0000000-0000-4000-8000-0000000000a9";
std::string const ruleMaker = "c0000000-0000-4000-8000-0000000000b9";
std::string const ruleMakers = "c0000000-0000-4000-8000-0000000000c9";
std::string const camera = "c0000000-0000-4000-8000-000000000093";

// The daemon of one test in its home: the administrator "alice", "carol" of a group that may log in
// from the web, change the setup and the rules, but not the users, and the web server on the port.
class RulesRecorder {
public:
    explicit RulesRecorder(std::string const& more)
    {
        m_port = dvr::e2e::freeLoopbackPort();
        if (m_port <= 0)
            return;
        // Users made here keep the group given them: no conversion of old per-user rights.
        CHECK(m_home.writeSettings("set global global converteduserstogroups int 1\n"
                                   "adduser " +
                                   admin +
                                   " Op3n-Sesame\n"
                                   "set user " +
                                   admin +
                                   " loginname string alice\n"
                                   "addgroup " +
                                   ruleMakers +
                                   "\n"
                                   "set group " +
                                   ruleMakers +
                                   " c_remote int 1\n"
                                   "set group " +
                                   ruleMakers +
                                   " c_setup int 1\n"
                                   "set group " +
                                   ruleMakers +
                                   " c_rules int 1\n"
                                   "adduser " +
                                   ruleMaker +
                                   " Ru1e-Maker\n"
                                   "set user " +
                                   ruleMaker +
                                   " loginname string carol\n"
                                   "set user " +
                                   ruleMaker + " group string " + ruleMakers +
                                   "\n"
                                   "adddevice httpserver " +
                                   httpServer +
                                   "\n"
                                   "set device " +
                                   httpServer +
                                   " protocols int 1\n"
                                   "set device " +
                                   httpServer +
                                   " requireauth int 1\n"
                                   "set device " +
                                   httpServer + " port int " + std::to_string(m_port) + "\n" + more));
    }

    // Starts the daemon (again) in the home; true when its web server listens.
    bool start()
    {
        m_daemon = std::make_unique<DaemonProcess>(m_home.arguments(), m_home.options());
        return m_port > 0 && m_daemon->started() && m_daemon->waitForFile(m_daemon->logFile(), startedLine, 120s) &&
               waitForListener(m_port, 30s);
    }

    // Ends the daemon; its exit status (1 after SIGTERM), -1 when it did not end by itself.
    int stop()
    {
        CHECK(!m_daemon->ended());
        m_daemon->signal(SIGTERM);
        return m_daemon->wait(120s).value_or(-1);
    }

    // Waits until the settings file holds the text; the daemon saves a while after each change.
    bool waitForSettings(std::string const& text) { return m_daemon->waitForFile(settingsFile(), text, 90s); }

    std::filesystem::path settingsFile() const { return m_home.settingsFile(); }
    std::filesystem::path bookmarks() const { return m_home.path() / ".vorelt" / "Bookmarks"; }
    int port() const { return m_port; }
    DaemonProcess& daemon() { return *m_daemon; }

private:
    dvr::e2e::DaemonHome m_home;
    int m_port = 0;
    std::unique_ptr<DaemonProcess> m_daemon;
};

// The JSON line the browser script printed last; null (and a failure showing its output) when it
// failed.
Json::Value runBrowser(std::string const& arguments, int seconds)
{
    return dvr::e2e::browserResult("rules.js", arguments, seconds);
}

// The bookmark files of the folder.
std::vector<std::filesystem::path> bookmarkFiles(std::filesystem::path const& folder)
{
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (auto const& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".kbookmark")
            found.push_back(entry.path());
    return found;
}

void showLogOnFailure(RulesRecorder& recorder)
{
    if (UnitTest::CurrentTest::Results()->GetFailureCount() > 0)
        std::printf("%s", dvr::e2e::shellOutput("tail -n 80 " + recorder.daemon().logFile().string(), 10).c_str());
}

} // namespace

SUITE(DaemonBrowserRules)
{
    TEST(AnAdministratorBuildsAScheduleRuleWhoseBookmarkIsWrittenAfterARestart)
    {
        RulesRecorder recorder("");
        REQUIRE CHECK(recorder.start());
        Json::Value const built = runBrowser("build " + std::to_string(recorder.port()) + " alice Op3n-Sesame", 180);
        CHECK_EQUAL("Door_Watch", built["rule"].asString());
        int const hour = built["hour"].asInt();
        REQUIRE CHECK(hour >= 0 && hour < 168);

        // The schedule: every hour active but the one cleared in the dialog.
        std::string week(168, 'A');
        week[static_cast<std::size_t>(hour)] = '-';
        // The action was added with "Add action", which joins it with "or".
        std::string const rule = "addrule Door_Watch\n"
                                 "addrulenode Door_Watch 4 0 0 0 " +
                                 week +
                                 "\n"
                                 "addrulenode Door_Watch 30 1 0 0 bookmark Door_checked\n";
        CHECK(recorder.waitForSettings(rule));
        CHECK_EQUAL(1, recorder.stop());
        std::size_t const before = bookmarkFiles(recorder.bookmarks()).size();

        // The second run reads the rule back; it is true at once and places its bookmark.
        long const restarted = static_cast<long>(std::time(nullptr));
        REQUIRE CHECK(recorder.start());
        std::vector<std::filesystem::path> files;
        for (auto const deadline = std::chrono::steady_clock::now() + 60s;
             (files = bookmarkFiles(recorder.bookmarks())).size() <= before &&
             std::chrono::steady_clock::now() < deadline;)
            std::this_thread::sleep_for(200ms);
        std::size_t written = 0;
        for (std::filesystem::path const& file : files) {
            long seconds = 0;
            if (std::sscanf(file.filename().string().c_str(), "%ld_", &seconds) == 1 && seconds >= restarted &&
                dvr::e2e::readFile(file) == "Door checked\n")
                ++written;
        }
        CHECK_EQUAL(1u, written);
        CHECK(dvr::e2e::readFile(recorder.settingsFile()).find(rule) != std::string::npos);
        CHECK_EQUAL(1, recorder.stop());
        showLogOnFailure(recorder);
    }

    TEST(ALoginWithoutTheUsersRightIsRefusedAnAddUserAction)
    {
        RulesRecorder recorder("addrule Guard\n"
                               "addrulenode Guard 4 0 0 0 " +
                               std::string(168, 'A') + "\n");
        REQUIRE CHECK(recorder.start());
        Json::Value const refused =
            runBrowser("refused " + std::to_string(recorder.port()) + " carol Ru1e-Maker Guard", 180);
        CHECK_EQUAL("You are not allowed to use this action.", refused["notice"].asString());
        CHECK_EQUAL("", refused["command"].asString());

        // The edits after the refusal are saved (every node joined with "or", the new name); the
        // refused command never was.
        CHECK(recorder.waitForSettings("addrule Guard_checked\n"
                                       "addrulenode Guard_checked 4 1 0 0 " +
                                       std::string(168, 'A') +
                                       "\n"
                                       "addrulenode Guard_checked 30 1 0 0 \n"));
        CHECK(dvr::e2e::readFile(recorder.settingsFile()).find("mallory") == std::string::npos);
        CHECK_EQUAL(1, recorder.stop());
        CHECK(dvr::e2e::readFile(recorder.settingsFile()).find("mallory") == std::string::npos);
        showLogOnFailure(recorder);
    }
}

SUITE(DaemonBrowserMotionArea)
{
    TEST(TheBrushPaintsTheAreaOfAnAreaMotionConditionOnALoopbackCamera)
    {
        dvr::testing::LocalRtspSource source("none", 0, "admin", "secret", false, 300);
        if (!source.missing().empty()) {
            std::printf("Daemon browser motion area test skipped: %s\n", source.missing().c_str());
            return;
        }
        REQUIRE CHECK(source.port() > 0);
        RulesRecorder recorder(dvr::e2e::localRtspCameraLines({.id = camera, .port = source.port()}) +
                               "addrule Gate_motion\n");
        REQUIRE CHECK(recorder.start());
        Json::Value const painted =
            runBrowser("brush " + std::to_string(recorder.port()) + " alice Op3n-Sesame 'Gate motion' " + camera, 180);
        CHECK(painted["frames"].asInt() >= 1);
        // Row 11, columns 18 to 23: the cells 502 to 507; the second stroke, starting on a painted
        // cell, erases the cells 502 to 504.
        struct Stroke {
            char const* name;
            int first;
        } const strokes[] = {{"painted", 502}, {"erased", 505}};
        for (Stroke const& stroke : strokes) {
            Json::Value const& mask = painted[stroke.name];
            CHECK_EQUAL(1584, mask["length"].asInt());
            std::string cells;
            for (Json::Value const& cell : mask["cells"])
                cells += std::to_string(cell.asInt()) + " ";
            std::string expected;
            for (int cell = stroke.first; cell <= 507; ++cell)
                expected += std::to_string(cell) + " ";
            CHECK_EQUAL(expected, cells);
        }

        // The condition keeps the camera and the area of the last stroke, packed 8 cells a byte, bit 0
        // first, as upper-case hexadecimal: byte 63 holds the cells 505 to 507 in bits 1 to 3.
        std::string const area = std::string(124, '0') + "000E" + std::string(268, '0');
        CHECK(recorder.waitForSettings("addrulenode Gate_motion 12 0 0 0 " + camera + "|" + area + "\n"));
        CHECK_EQUAL(1, recorder.stop());

        // A second start reads the area back: the dialog's grid shows those cells painted.
        REQUIRE CHECK(recorder.start());
        Json::Value const shown =
            runBrowser("shown " + std::to_string(recorder.port()) + " alice Op3n-Sesame 'Gate motion'", 120);
        CHECK_EQUAL(1584, shown["length"].asInt());
        for (char const* list : {"cells", "drawn"}) {
            std::string cells;
            for (Json::Value const& cell : shown[list])
                cells += std::to_string(cell.asInt()) + " ";
            CHECK_EQUAL("505 506 507 ", cells);
        }
        CHECK_EQUAL(1, recorder.stop());
        showLogOnFailure(recorder);
    }
}
