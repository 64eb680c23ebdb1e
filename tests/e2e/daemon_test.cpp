// The daemon as an outsider sees it: started with its options, refused where it must refuse, run
// with its folders and settings file, stopped by a signal.
#include "daemon_home.h"
#include "daemon_process.h"

#include "testing/eventually.h"

#include <UnitTest++/UnitTestPP.h>

#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using dvr::e2e::DaemonProcess;
using dvr::e2e::startedLine;

namespace {

int modeOf(std::filesystem::path const& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return -1;
    return static_cast<int>(status.st_mode & 07777);
}

// Starts the daemon in home (its own temporary one when empty) and waits for its start line.
void startAndWait(DaemonProcess& daemon)
{
    REQUIRE CHECK(daemon.started());
    REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), startedLine, 120s));
}

// The ended children of the process that nobody has reaped: zombies.
int zombieChildren(pid_t parent)
{
    int count = 0;
    std::error_code error;
    for (auto const& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::string const name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string const stat = dvr::e2e::readFile(entry.path() / "stat");
        // "pid (name) state ppid ...": the name may hold blanks and parentheses, so read after the last ')'.
        std::size_t const nameEnd = stat.rfind(')');
        if (nameEnd == std::string::npos || nameEnd + 4 >= stat.size())
            continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(stat.c_str() + nameEnd + 1, " %c %d", &state, &ppid) == 2 && ppid == parent && state == 'Z')
            ++count;
    }
    return count;
}

// Stops the daemon with SIGTERM; its exit status.
int stop(DaemonProcess& daemon)
{
    daemon.signal(SIGTERM);
    return daemon.wait(120s).value_or(-1);
}

} // namespace

SUITE(Daemon)
{
    TEST(VersionIsPrintedAndTheDaemonEnds)
    {
        DaemonProcess daemon({"--version", "--tonly"});
        REQUIRE CHECK(daemon.started());
        CHECK_EQUAL(0, daemon.wait(60s).value_or(-1));
        CHECK_EQUAL(std::string(VORELT_VERSION) + "\n", daemon.output());
        CHECK(!std::filesystem::exists(daemon.home() / ".vorelt"));
    }

    TEST(HelpAndUnknownOptionsPrintTheUsageAndEndWithOne)
    {
        for (std::vector<std::string> const& args :
             {std::vector<std::string>{"--help"}, {"--no-such-option"}, {"extra-word"}}) {
            DaemonProcess daemon(args);
            REQUIRE CHECK(daemon.started());
            CHECK_EQUAL(1, daemon.wait(60s).value_or(-1));
            CHECK(daemon.output().find("--enable-watchdog") != std::string::npos);
            CHECK(!std::filesystem::exists(daemon.home() / ".vorelt"));
        }
    }

    TEST(TheSuperuserIsRefusedBeforeAnythingIsCreated)
    {
        if (!DaemonProcess::runningAsRoot())
            return; // only a root test run can start the daemon as root
        DaemonProcess::Options asRoot;
        asRoot.asRoot = true;
        DaemonProcess daemon({"--disable-watchdog"}, asRoot);
        REQUIRE CHECK(daemon.started());
        CHECK_EQUAL(255, daemon.wait(60s).value_or(-1));
        CHECK(daemon.output().find("The VMS must not be run as the super user (root). Exiting.") != std::string::npos);
        CHECK(!std::filesystem::exists(daemon.home() / ".vorelt"));
        CHECK(!std::filesystem::exists(daemon.home() / "Vorelt"));
    }

    TEST(RunsWithItsFoldersAndEndsWithOneOnSigterm)
    {
        DaemonProcess daemon({"--disable-watchdog"});
        startAndWait(daemon);
        std::filesystem::path const home = daemon.home();
        struct {
            char const* folder;
            int mode;
        } const folders[] = {
            {"Vorelt", 0755},          {".vorelt", 0700},           {".vorelt/Plugins", 0755}, {"Vorelt/Gallery", 0755},
            {".vorelt/Layouts", 0755}, {".vorelt/Bookmarks", 0755}, {".vorelt/Cache", 0755},   {".vorelt/Images", 0755},
        };
        for (auto const& f : folders)
            CHECK_EQUAL(f.mode, modeOf(home / f.folder));
        CHECK_EQUAL(1, stop(daemon));
        CHECK_EQUAL("die", dvr::e2e::readFile(home / ".vorelt" / "__poll"));
        std::string const log = dvr::e2e::readFile(daemon.logFile());
        CHECK(log.find("Exiting.") != std::string::npos);
        // Every service was installed at start and none was found missing on the way.
        CHECK(log.find("not installed") == std::string::npos);
        CHECK(daemon.output().find("not installed") == std::string::npos);
    }

    TEST(AWatchdogProgramThatCannotStartLeavesNoZombie)
    {
        // No watchdog program lies beside the test build: the child that tries to start it fails.
        DaemonProcess daemon({});
        startAndWait(daemon);
        CHECK(daemon.waitForOutput("execl failed", 30s));
        CHECK_EQUAL(0, zombieChildren(daemon.pid()));
        CHECK_EQUAL(1, stop(daemon));
    }

    TEST(ASecondInstanceOfTheSameUserIsRefused)
    {
        DaemonProcess first({"--disable-watchdog"});
        startAndWait(first);
        DaemonProcess second({"--disable-watchdog"}, DaemonProcess::Options::inHome(first.home()));
        REQUIRE CHECK(second.started());
        CHECK_EQUAL(255, second.wait(60s).value_or(-1));
        CHECK(dvr::e2e::readFile(first.logFile()).find("Program already running") != std::string::npos);
        CHECK_EQUAL(1, stop(first));
    }

    TEST(TheSettingsFileIsReplayedAndWrittenBackAcrossARestart)
    {
        dvr::testing::TempFolder home;
        std::filesystem::create_directories(home.path() / ".vorelt");
        // A device type and an object kind of a later version stay in the file, unchanged.
        std::string const later = "adddevice futureboard f0000000-0000-4000-8000-00000000000a\n"
                                  "set device f0000000-0000-4000-8000-00000000000a name string Gate  A \n";
        std::string const laterObject = "add holodeck f0000000-0000-4000-8000-00000000000d\n";
        std::ofstream(home.path() / ".vorelt" / "dvr.conf")
            << "# Global settings\nset global global recordername string Front door\n" + later + laterObject;
        std::string hostNumber;
        for (int run = 0; run < 2; ++run) {
            // The start line of this run is then the only one.
            std::filesystem::remove(home.path() / "Vorelt" / "vorelt.log");
            DaemonProcess daemon({"--disable-watchdog"}, DaemonProcess::Options::inHome(home.path()));
            startAndWait(daemon);
            CHECK_EQUAL(1, stop(daemon));
            // Written back by the daemon: with its checksum companion, the replayed value kept.
            std::string const settings = dvr::e2e::readFile(home.path() / ".vorelt" / "dvr.conf");
            CHECK(settings.find("set global global recordername string Front door") != std::string::npos);
            CHECK(settings.find("\n" + later) != std::string::npos);
            CHECK(settings.find("\n" + laterObject) != std::string::npos);
            CHECK(dvr::e2e::readFile(daemon.logFile()).find("adds the device f0000000-0000-4000-8000-00000000000a") !=
                  std::string::npos);
            CHECK(std::filesystem::exists(home.path() / ".vorelt" / ".dvr.conf.SHA1SUM"));
            // The host number drawn at the first start is kept, owner-only, for every later one.
            std::filesystem::path const hostFile = home.path() / ".vorelt" / "hostnumber";
            CHECK_EQUAL(0600, modeOf(hostFile));
            std::string const number = dvr::e2e::readFile(hostFile);
            CHECK(!number.empty() && number != "0\n");
            CHECK_EQUAL(run == 0 ? number : hostNumber, number);
            hostNumber = number;
        }
    }

    // A rule of the settings file runs its action from the main loop, and the rules section comes
    // back unchanged, a node line of a rule that does not exist included.
    TEST(ARuleOfTheSettingsFileActsAndItsSectionIsWrittenBackUnchanged)
    {
        dvr::testing::TempFolder home;
        std::filesystem::create_directories(home.path() / ".vorelt");
        std::string const rules = "addrule Always\n"
                                  "addrulenode Always 4 0 0 0 " + std::string(168, 'A') + "\n"
                                  "addrulenode Always 30 0 0 0 set global global recordername string Rule fired\n"
                                  "addrulenode Nobody 9 0 0 0 cam1\n";
        std::ofstream(home.path() / ".vorelt" / "dvr.conf")
            << "# Global settings\nset global global recordername string Front door\n# Rules\n" + rules;
        for (int run = 0; run < 2; ++run) {
            std::filesystem::remove(home.path() / "Vorelt" / "vorelt.log");
            DaemonProcess daemon({"--disable-watchdog"}, DaemonProcess::Options::inHome(home.path()));
            startAndWait(daemon);
            // The action's own setting line, not the rule's line that holds it.
            CHECK(daemon.waitForFile(home.path() / ".vorelt" / "dvr.conf",
                                     "\nset global global recordername string Rule fired\n", 60s));
            CHECK_EQUAL(1, stop(daemon));
            std::string const settings = dvr::e2e::readFile(home.path() / ".vorelt" / "dvr.conf");
            CHECK(settings.find("\n" + rules + "\n") != std::string::npos);
        }
    }

    // A rule whose action posts a text event: the recording index keeps its TextEvent row, with the
    // text as the rule wrote it and the console line's name as its link.
    TEST(ATextEventRuleOfTheSettingsFileGivesItsRowInTheRecordingIndex)
    {
        dvr::e2e::DaemonHome home;
        REQUIRE CHECK(home.writeSettings(
            dvr::e2e::recordingSpaceLines() + "# Rules\n"
            "addrule Door\n"
            "addrulenode Door 4 0 0 0 " + std::string(168, 'A') + "\n"
            "addrulenode Door 30 0 0 0 event text 0 0 ff0000 Door_open\n"));
        long const before = static_cast<long>(std::time(nullptr));
        DaemonProcess daemon(home.arguments(), home.options());
        startAndWait(daemon);
        std::filesystem::path const index = home.index();
        // The rows as "time|type|data|extradata"; empty while the index cannot be read.
        auto const textRows = [&index] {
            std::vector<std::string> rows;
            sqlite3* db = nullptr;
            if (sqlite3_open_v2(index.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
                sqlite3_busy_timeout(db, 2000);
                sqlite3_stmt* statement = nullptr;
                if (sqlite3_prepare_v2(db, "SELECT time, type, data, extradata FROM TextEvent ORDER BY id", -1,
                                       &statement, nullptr) == SQLITE_OK) {
                    while (sqlite3_step(statement) == SQLITE_ROW) {
                        std::string row;
                        for (int column = 0; column < 4; ++column) {
                            unsigned char const* const text = sqlite3_column_text(statement, column);
                            row += (column == 0 ? "" : "|") + std::string(text != nullptr ? reinterpret_cast<char const*>(text) : "");
                        }
                        rows.push_back(row);
                    }
                }
                sqlite3_finalize(statement);
            }
            sqlite3_close(db);
            return rows;
        };
        auto const doorRows = [&textRows] {
            std::vector<std::string> found;
            for (std::string const& row : textRows())
                if (row.find("|Door_open|") != std::string::npos)
                    found.push_back(row);
            return found;
        };
        CHECK(dvr::testing::eventually("the rule's TextEvent row", [&] { return !doorRows().empty(); }, 60s));
        CHECK_EQUAL(1, stop(daemon));
        long const after = static_cast<long>(std::time(nullptr));
        std::vector<std::string> const rows = doorRows();
        REQUIRE CHECK_EQUAL(1u, rows.size());
        long time = 0;
        CHECK_EQUAL(1, std::sscanf(rows.front().c_str(), "%ld|", &time));
        CHECK(time >= before && time <= after);
        CHECK_EQUAL(std::to_string(time) + "|0|Door_open|0", rows.front());
    }

    // A rule that places a bookmark: its file in the bookmark folder is named by the moment the rule
    // fired and holds the text with its "_" made a blank; the rule's own line keeps its "_".
    TEST(ABookmarkRuleOfTheSettingsFileWritesItsBookmarkFile)
    {
        dvr::testing::TempFolder home;
        std::filesystem::create_directories(home.path() / ".vorelt");
        std::string const rules = "addrule Marker\n"
                                  "addrulenode Marker 4 0 0 0 " + std::string(168, 'A') + "\n"
                                  "addrulenode Marker 30 0 0 0 bookmark Rule_fired\n";
        std::ofstream(home.path() / ".vorelt" / "dvr.conf") << "# Rules\n" + rules;
        std::filesystem::path const folder = home.path() / ".vorelt" / "Bookmarks";
        long const before = static_cast<long>(std::time(nullptr));
        DaemonProcess daemon({"--disable-watchdog"}, DaemonProcess::Options::inHome(home.path()));
        startAndWait(daemon);
        // The folder's entries; its bookmark files only while the daemon may still be writing one.
        auto const entries = [&folder](bool bookmarksOnly) {
            std::vector<std::filesystem::path> found;
            std::error_code error;
            for (auto const& entry : std::filesystem::directory_iterator(folder, error))
                if (!bookmarksOnly || entry.path().extension() == ".kbookmark")
                    found.push_back(entry.path());
            return found;
        };
        for (auto const deadline = std::chrono::steady_clock::now() + 60s;
             entries(true).empty() && std::chrono::steady_clock::now() < deadline;)
            std::this_thread::sleep_for(100ms);
        CHECK_EQUAL(1, stop(daemon));
        long const after = static_cast<long>(std::time(nullptr));
        std::vector<std::filesystem::path> const files = entries(false);
        // The rule fires once: it stays true, so its action is not run again.
        REQUIRE CHECK_EQUAL(1u, files.size());
        std::string const name = files.front().filename().string();
        long seconds = -1;
        int milliseconds = -1;
        CHECK_EQUAL(2, std::sscanf(name.c_str(), "%ld_%d", &seconds, &milliseconds));
        // The name is the canonical text form of the time, nothing else.
        CHECK_EQUAL(std::to_string(seconds) + "_" + std::to_string(milliseconds) + ".kbookmark", name);
        CHECK(seconds >= before && seconds <= after);
        CHECK(milliseconds >= 0 && milliseconds <= 999);
        CHECK_EQUAL("Rule fired\n", dvr::e2e::readFile(files.front()));
        std::string const settings = dvr::e2e::readFile(home.path() / ".vorelt" / "dvr.conf");
        CHECK(settings.find("\n" + rules + "\n") != std::string::npos);
    }

    TEST(TheMainStoreIsMadeUnderTheCaptureRootOfTheCommandLine)
    {
        // The home holds the space's folder, as the storage settings make it.
        dvr::e2e::DaemonHome home;
        REQUIRE CHECK(home.writeSettings(dvr::e2e::recordingSpaceLines()));
        std::filesystem::path const captureRoot = home.captureRoot();
        // The capture root given with a final "/".
        DaemonProcess daemon({"--disable-watchdog", "--captureroot=" + captureRoot.string() + "/"}, home.options());
        startAndWait(daemon);
        CHECK(std::filesystem::is_regular_file(captureRoot / "a" / "index.db"));
        CHECK(std::filesystem::is_regular_file(captureRoot / "a" / "event.db"));
        CHECK_EQUAL(1, stop(daemon));
        CHECK(dvr::e2e::readFile(daemon.logFile()).find("No filesystem found") == std::string::npos);
        CHECK(dvr::e2e::readFile(home.settingsFile()).find("recordingspaceid0 string a") != std::string::npos);
    }

    TEST(DashDDetachesAndTheDetachedDaemonRunsUntilStopped)
    {
        DaemonProcess launcher({"-D", "--disable-watchdog"});
        REQUIRE CHECK(launcher.started());
        CHECK_EQUAL(0, launcher.wait(60s).value_or(-1));
        REQUIRE CHECK(launcher.waitForFile(launcher.logFile(), startedLine, 120s));
        CHECK_EQUAL("", launcher.output());
        // The single-instance lock file names the detached process.
        passwd const* user = DaemonProcess::runningAsRoot() ? ::getpwnam("vorelt") : ::getpwuid(::geteuid());
        REQUIRE CHECK(user != nullptr);
        std::string const lock = dvr::e2e::readFile(std::string("/dev/shm/vorelt-") + user->pw_name);
        pid_t const detached = static_cast<pid_t>(std::atol(lock.c_str()));
        REQUIRE CHECK(detached > 0);
        ::kill(detached, SIGTERM);
        CHECK(launcher.waitForFile(launcher.home() / ".vorelt" / "__poll", "die", 120s));
        CHECK(launcher.waitForFile(launcher.logFile(), "Exiting.", 120s));
    }

    TEST(TheBuiltInSelfChecksPass)
    {
        DaemonProcess daemon({"--utdata", VORELT_UTDATA, "--tonly"});
        REQUIRE CHECK(daemon.started());
        CHECK_EQUAL(0, daemon.wait(600s).value_or(-1));
        CHECK(!std::filesystem::exists(daemon.home() / ".vorelt"));
    }
}
