// The system settings window and a camera's settings window in Debian's Chromium against the daemon
// on loopback, with "requireauth" on, through real restarts: a setting typed into either window
// reaches dvr.conf and shows again after the next start; the export downloads the settings text
// under the local time; a users-only import replaces only the accounts when the daemon shuts down
// and keeps the settings before it in "dvr-preimport.conf"; an import with no category marked is
// refused and changes nothing. The browser side is tests/browser/settings_transfer.js; the daemon
// runs as the user "vorelt".
#include "daemon_home.h"
#include "daemon_process.h"
#include "protocol_session.h"

#include <UnitTest++/UnitTestPP.h>
#include <json/json.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using dvr::e2e::DaemonProcess;

namespace {

std::string const s_server = "c0000000-0000-4000-8000-000000000071";
std::string const s_alice = "c0000000-0000-4000-8000-0000000000a7";
std::string const s_bob = "c0000000-0000-4000-8000-0000000000b0";
std::string const s_camera = "c0000000-0000-4000-8000-0000000000c1";

// A recorder home with an administrator "alice", the web server on a free port and one camera that
// never connects (its settings only have to survive), started and stopped by the test.
class Recorder {
public:
    Recorder() : m_port(dvr::e2e::freeLoopbackPort())
    {
        std::string const device = "set device " + s_server + " ";
        std::string const camera = "set device " + s_camera + " ";
        std::string text;
        for (std::string const& line :
             {std::string("set global global converteduserstogroups int 1"),
              std::string("set global global recordername string Front desk"), "adduser " + s_alice + " Op3n-Sesame",
              "set user " + s_alice + " loginname string alice", "adddevice httpserver " + s_server,
              device + "protocols int 1", device + "requireauth int 1", device + "port int " + std::to_string(m_port),
              "adddevice rtsp " + s_camera, camera + "name string Gate", camera + "host string 127.0.0.1",
              camera + "rtsp_port int 1"})
            text += line + "\n";
        CHECK(m_home.writeSettings(text));
    }

    int port() const { return m_port; }
    std::filesystem::path settingsFile() const { return m_home.settingsFile(); }
    std::filesystem::path preImportFile() const { return m_home.path() / ".vorelt" / "dvr-preimport.conf"; }

    // Starts the daemon and waits until its web server listens; false (with a failure) when not.
    bool start()
    {
        m_daemon = std::make_unique<DaemonProcess>(m_home.arguments(), m_home.options());
        bool const up = m_port > 0 && m_daemon->started() &&
                        m_daemon->waitForFile(m_daemon->logFile(), dvr::e2e::startedLine, 120s) &&
                        dvr::e2e::waitForListener(m_port, 30s);
        CHECK(up);
        return up;
    }

    // Ends the daemon with SIGTERM, as at a shut-down; true when it exited by itself.
    bool stop()
    {
        if (!m_daemon)
            return false;
        bool const running = !m_daemon->ended();
        m_daemon->signal(SIGTERM);
        std::optional<int> const status = m_daemon->wait(60s);
        bool const ended = running && status == 1; // the daemon ends with 1 at SIGTERM
        CHECK(ended);
        if (!ended)
            UnitTest::CurrentTest::Results()->OnTestFailure(
                *UnitTest::CurrentTest::Details(),
                ("exit status " + (status ? std::to_string(*status) : std::string("none")) + "; the daemon wrote:\n" +
                 m_daemon->output().substr(m_daemon->output().size() > 4000 ? m_daemon->output().size() - 4000 : 0))
                    .c_str());
        m_daemon.reset();
        return ended;
    }

private:
    dvr::e2e::DaemonHome m_home;
    int m_port;
    std::unique_ptr<DaemonProcess> m_daemon;
};

// The last line of the text that is not empty: where the browser drivers print their JSON.
std::string lastLine(std::string const& text)
{
    std::size_t const end = text.find_last_not_of('\n');
    if (end == std::string::npos)
        return {};
    std::size_t const newline = text.rfind('\n', end);
    std::size_t const begin = newline == std::string::npos ? 0 : newline + 1;
    return text.substr(begin, end + 1 - begin);
}

// Runs the browser driver as alice in the mode with the arguments and gives its JSON line; a null
// value (with a failure showing what the driver wrote) when it failed.
Json::Value browse(Recorder const& recorder, std::string const& mode, std::string const& arguments)
{
    int status = -1;
    std::string const output =
        dvr::e2e::shellOutput("node " VORELT_BROWSER_DIR "/settings_transfer.js " + mode + " " +
                                  std::to_string(recorder.port()) + " alice Op3n-Sesame " + arguments + " 2>&1",
                              100, &status);
    Json::Value result;
    bool const parsed = status == 0 && Json::Reader().parse(lastLine(output), result) && result.isObject();
    CHECK(parsed);
    if (!parsed) {
        UnitTest::CurrentTest::Results()->OnTestFailure(*UnitTest::CurrentTest::Details(), output.c_str());
        return Json::Value();
    }
    return result;
}

// The login page's answer for the account: the id of the user it logged in, empty when it refused.
std::string loggedInUser(Recorder const& recorder, std::string const& login, std::string const& password)
{
    std::string const output =
        dvr::e2e::shellOutput("node " VORELT_BROWSER_DIR "/login.js " + std::to_string(recorder.port()) + " " + login +
                                  " '" + password + "' 2>&1",
                              80);
    Json::Value result;
    if (!Json::Reader().parse(lastLine(output), result) || !result.isObject())
        return {};
    return result["user"].asString();
}

bool contains(std::string const& text, std::string const& part)
{
    return text.find(part) != std::string::npos;
}

// The lines of the text that hold the part, each with its line feed.
std::string linesWith(std::string const& text, std::string const& part)
{
    std::string found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (contains(line, part))
            found += line + "\n";
    return found;
}

// Replaces the first occurrence of the part; false when there is none.
bool replaceOnce(std::string& text, std::string const& part, std::string const& replacement)
{
    std::size_t const at = text.find(part);
    if (at == std::string::npos)
        return false;
    text.replace(at, part.size(), replacement);
    return true;
}

// Reads the file every 100 ms until it holds the text or the time runs out.
bool eventuallyHolds(std::filesystem::path const& file, std::string const& text, std::chrono::milliseconds limit)
{
    auto const end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (contains(dvr::e2e::readFile(file), text))
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(100ms);
    }
}

// The export's file name for each minute from first to last, local time.
std::set<std::string> exportNames(std::time_t first, std::time_t last)
{
    std::set<std::string> names;
    for (std::time_t at = first - first % 60; at <= last; at += 60) {
        std::tm local{};
        localtime_r(&at, &local);
        char stamp[32] = {};
        std::strftime(stamp, sizeof stamp, "-%Y-%m-%d_%H%M", &local);
        names.insert("Vorelt" + std::string(stamp) + ".conf");
    }
    return names;
}

// The file written to disk with the text.
std::filesystem::path writeUpload(dvr::testing::TempFolder const& folder, std::string const& text)
{
    std::filesystem::path const file = folder.path() / "upload.conf";
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

} // namespace

SUITE(DaemonBrowserSettingsTransfer)
{
    // Typed as a user types: the text field and the port's combo of the system window.
    TEST(AnEditedSettingReachesDvrConfAndShowsAfterARestart)
    {
        Recorder recorder;
        REQUIRE CHECK(recorder.start());
        Json::Value const edited = browse(recorder, "edit", "'recordername=Lobby 7' email_smtpserverport=2526");
        CHECK_EQUAL("Lobby 7", edited["shown"]["recordername"].asString());
        CHECK_EQUAL("2526", edited["shown"]["email_smtpserverport"].asString());
        // The daemon saves its settings file shortly after a change, while it runs.
        CHECK(eventuallyHolds(recorder.settingsFile(), "set global global recordername string Lobby 7\n", 30s));
        CHECK(eventuallyHolds(recorder.settingsFile(), "set global global email_smtpserverport int 2526\n", 30s));
        REQUIRE CHECK(recorder.stop());

        REQUIRE CHECK(recorder.start());
        Json::Value const shown = browse(recorder, "show", "recordername email_smtpserverport");
        CHECK_EQUAL("Lobby 7", shown["shown"]["recordername"].asString());
        CHECK_EQUAL("2526", shown["shown"]["email_smtpserverport"].asString());
        CHECK(recorder.stop());
    }

    // The camera opened from the cameras submenu: its name and a number typed into its settings editor.
    TEST(ACameraSettingTypedInItsWindowReachesDvrConfAndShowsAfterARestart)
    {
        Recorder recorder;
        REQUIRE CHECK(recorder.start());
        Json::Value const edited = browse(recorder, "cameraedit", s_camera + " 'name=Side gate' rtsp_port=8554");
        CHECK_EQUAL("Side gate", edited["shown"]["name"].asString());
        CHECK_EQUAL("8554", edited["shown"]["rtsp_port"].asString());
        CHECK_EQUAL("Side gate", edited["title"].asString());
        for (std::string const line : {" name string Side gate\n", " rtsp_port int 8554\n"}) {
            bool const saved = eventuallyHolds(recorder.settingsFile(), "set camera " + s_camera + line, 30s);
            CHECK(saved);
            if (!saved)
                UnitTest::CurrentTest::Results()->OnTestFailure(
                    *UnitTest::CurrentTest::Details(),
                    ("the camera's lines:\n" + linesWith(dvr::e2e::readFile(recorder.settingsFile()), s_camera))
                        .c_str());
        }
        REQUIRE CHECK(recorder.stop());

        REQUIRE CHECK(recorder.start());
        Json::Value const shown = browse(recorder, "camerashow", s_camera + " name rtsp_port");
        CHECK_EQUAL("Side gate", shown["shown"]["name"].asString());
        CHECK_EQUAL("8554", shown["shown"]["rtsp_port"].asString());
        CHECK_EQUAL("Side gate", shown["title"].asString());
        CHECK(recorder.stop());
    }

    TEST(TheExportDownloadsTheSettingsTextNamedAfterTheLocalTime)
    {
        Recorder recorder;
        REQUIRE CHECK(recorder.start());
        std::time_t const before = std::time(nullptr);
        Json::Value const exported = browse(recorder, "export", "");
        std::time_t const after = std::time(nullptr);
        std::string const name = exported["name"].asString();
        std::set<std::string> const names = exportNames(before, after);
        CHECK(names.count(name) == 1);
        if (names.count(name) == 0)
            UnitTest::CurrentTest::Results()->OnTestFailure(
                *UnitTest::CurrentTest::Details(), ("downloaded as " + name + ", expected " + *names.begin()).c_str());
        std::string const text = exported["text"].asString();
        CHECK(text.starts_with("###### Configuration file for Vorelt"));
        CHECK(contains(text, "\nset global global recordername string Front desk\n"));
        CHECK(contains(text, "\nadduser " + s_alice + "\n"));
        CHECK(contains(text, "\nset user " + s_alice + " loginname string alice\n"));
        CHECK(recorder.stop());
    }

    // The imported file is the export edited: a second account, and a recorder name and a camera name
    // that must not come in, since only the users were chosen.
    TEST(AUsersOnlyImportAppliesAtShutDownAndKeepsThePreImportFile)
    {
        Recorder recorder;
        REQUIRE CHECK(recorder.start());
        std::string text = browse(recorder, "export", "")["text"].asString();
        REQUIRE CHECK(replaceOnce(text, "recordername string Front desk\n", "recordername string Imported\n"));
        REQUIRE CHECK(replaceOnce(text, " name string Gate\n", " name string Imported gate\n"));
        std::size_t const users = text.find("# User settings\n");
        REQUIRE CHECK(users != std::string::npos);
        text.insert(users + std::string("# User settings\n").size(),
                    "adduser " + s_bob + " B0b-Pa55word\nset user " + s_bob + " loginname string bob\n");
        dvr::testing::TempFolder uploads;
        Json::Value const submitted = browse(recorder, "import", writeUpload(uploads, text).string() + " users");
        // The choices stay disabled while "Import everything" is checked.
        CHECK_EQUAL(2u, submitted["disabledBefore"].size());
        CHECK_EQUAL(0u, submitted["disabledAfter"].size());
        CHECK_EQUAL("", submitted["error"].asString());
        CHECK(submitted["closed"].asBool());
        // Queued, not applied: the running daemon's file knows nothing of it yet.
        CHECK(!contains(dvr::e2e::readFile(recorder.settingsFile()), s_bob));
        CHECK(!std::filesystem::exists(recorder.preImportFile()));
        REQUIRE CHECK(recorder.stop());

        std::string const written = dvr::e2e::readFile(recorder.settingsFile());
        CHECK(contains(written, "\nadduser " + s_bob + " B0b-Pa55word\n"));
        CHECK(contains(written, "\nset user " + s_alice + " loginname string alice\n"));
        CHECK(contains(written, "\nset global global recordername string Front desk\n"));
        CHECK(contains(written, " name string Gate\n"));
        CHECK(!contains(written, "Imported"));
        std::string const before = dvr::e2e::readFile(recorder.preImportFile());
        CHECK(contains(before, "\nset user " + s_alice + " loginname string alice\n"));
        CHECK(!contains(before, s_bob));

        REQUIRE CHECK(recorder.start());
        CHECK_EQUAL(s_bob, loggedInUser(recorder, "bob", "B0b-Pa55word"));
        Json::Value const shown = browse(recorder, "show", "recordername");
        CHECK_EQUAL("Front desk", shown["shown"]["recordername"].asString());
        CHECK(recorder.stop());
    }

    // Marking "Users" and taking the mark off again leaves no category: the dialog refuses the
    // upload, so the file (which would replace every setting) never comes in, at this shut-down or
    // the next.
    TEST(AnImportWithNoCategoryIsRefusedAndChangesNothing)
    {
        Recorder recorder;
        REQUIRE CHECK(recorder.start());
        dvr::testing::TempFolder uploads;
        std::string const bob = "adduser " + s_bob + " B0b-Pa55word\nset user " + s_bob + " loginname string bob\n";
        std::string const text = "set global global recordername string Imported\n" + bob;
        Json::Value const submitted = browse(recorder, "import", writeUpload(uploads, text).string() + " none");
        CHECK_EQUAL("Please choose at least one category.", submitted["error"].asString());
        CHECK(!submitted["closed"].asBool());
        REQUIRE CHECK(recorder.stop());

        std::string const written = dvr::e2e::readFile(recorder.settingsFile());
        CHECK(contains(written, "\nset user " + s_alice + " loginname string alice\n"));
        CHECK(contains(written, "\nset global global recordername string Front desk\n"));
        CHECK(!contains(written, s_bob));
        CHECK(!std::filesystem::exists(recorder.preImportFile()));

        REQUIRE CHECK(recorder.start());
        CHECK_EQUAL(s_alice, loggedInUser(recorder, "alice", "Op3n-Sesame"));
        CHECK_EQUAL("", loggedInUser(recorder, "bob", "B0b-Pa55word"));
        CHECK(recorder.stop());
    }
}
