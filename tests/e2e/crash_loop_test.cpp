// The daemon killed at each rename of its settings saves, singly and in pairs of successive runs:
// after every restart the newest change that was saved cleanly is what it replays and keeps.
#include "daemon_process.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;
using dvr::e2e::DaemonProcess;
using dvr::e2e::startedLine;
namespace fs = std::filesystem;

namespace {

std::string const nameSetting = "set global global recordername string ";

// The four renames of a save, each named by the temporary file it renames into place.
enum class Step { Backup, BackupCompanion, File, FileCompanion };
char const* const stepNames[] = {"backup", "backup companion", "file", "file companion"};

std::string slot(int day)
{
    return (day < 10 ? "0" : "") + std::to_string(day);
}

// strace in front of the daemon, killing it at the first rename of the step's temporary file (of
// any day's backup, so that midnight cannot move the target).
std::vector<std::string> killAt(fs::path const& folder, Step step)
{
    std::vector<std::string> wrapper = {"strace", "-f",           "-o", "/dev/null",
                                        "-e",     "trace=rename", "-e", "inject=rename:error=EIO:signal=KILL:when=1"};
    auto const target = [&](std::string const& name) {
        wrapper.push_back("-P");
        wrapper.push_back((folder / (name + ".tmp")).string());
    };
    for (int day = 0; day < 14; ++day) {
        if (step == Step::Backup)
            target("dvr." + slot(day) + ".conf");
        if (step == Step::BackupCompanion)
            target(".dvr." + slot(day) + ".conf.SHA1SUM");
    }
    if (step == Step::File)
        target("dvr.conf");
    if (step == Step::FileCompanion)
        target(".dvr.conf.SHA1SUM");
    return wrapper;
}

// Writes the file and its companion (by sha1sum) as a complete save would.
void saveCleanly(fs::path const& file, std::string const& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
    fs::permissions(file, fs::perms(0600));
    std::string const folder = file.parent_path().string();
    std::string const name = file.filename().string();
    REQUIRE CHECK(dvr::e2e::runShell("cd '" + folder + "' && sha1sum -b '" + name + "' > '." + name + ".SHA1SUM'"));
}

// Waits until the daemon logged its start or ended; true when it started.
bool startedOrEnded(DaemonProcess& daemon)
{
    auto const deadline = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (dvr::e2e::readFile(daemon.logFile()).find(startedLine) != std::string::npos)
            return true;
        if (daemon.ended())
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// Sends the signal to the processes the wrapper started (the daemon under strace).
void signalTraced(DaemonProcess& daemon, int number)
{
    std::istringstream children(dvr::e2e::readFile("/proc/" + std::to_string(daemon.pid()) + "/task/" +
                                                   std::to_string(daemon.pid()) + "/children"));
    for (pid_t child; children >> child;)
        ::kill(child, number);
}

// One run under strace, stopped by SIGTERM unless the kill came first; true when it was killed.
bool runKilledAt(fs::path const& home, Step step)
{
    fs::remove(home / "Vorelt/vorelt.log");
    DaemonProcess::Options options = DaemonProcess::Options::inHome(home);
    options.wrapper = killAt(home / ".vorelt", step);
    DaemonProcess daemon({"--disable-watchdog"}, options);
    if (!daemon.started())
        return false;
    if (startedOrEnded(daemon))
        signalTraced(daemon, SIGTERM);
    // A daemon ended by the kill has no exit status.
    return !daemon.wait(120s).has_value();
}

// A clean start and stop; the recorder name in the settings file it leaves, "?" when the file does
// not verify, or why the daemon did not start.
std::string restartAndReadName(fs::path const& home)
{
    fs::remove(home / "Vorelt/vorelt.log");
    {
        DaemonProcess daemon({"--disable-watchdog"}, DaemonProcess::Options::inHome(home));
        if (!daemon.started() || !startedOrEnded(daemon)) {
            daemon.wait(10s);
            return "not started: " + daemon.output();
        }
        daemon.signal(SIGTERM);
        CHECK_EQUAL(1, daemon.wait(120s).value_or(-1));
    }
    fs::path const folder = home / ".vorelt";
    if (!dvr::e2e::runShell("cd '" + folder.string() + "' && sha1sum -c --status .dvr.conf.SHA1SUM"))
        return "?";
    std::string const settings = dvr::e2e::readFile(folder / "dvr.conf");
    std::size_t const at = settings.find(nameSetting);
    if (at == std::string::npos)
        return "";
    std::size_t const start = at + nameSetting.size();
    return settings.substr(start, settings.find('\n', start) - start);
}

} // namespace

SUITE(SettingsCrashLoop)
{
    TEST(AKillAtAnyRenameOfASaveNeverLosesTheNewestCleanlySavedChange)
    {
        dvr::testing::TempFolder home;
        fs::path const folder = home.path() / ".vorelt";
        fs::create_directories(folder);
        // Weeks of history: every day's backup holds an old change, intact.
        for (int day = 0; day < 14; ++day) {
            fs::path const backup = folder / ("dvr." + slot(day) + ".conf");
            saveCleanly(backup, "\xEF\xBB\xBF" + nameSetting + "Ancient " + slot(day) + "\n");
            fs::last_write_time(backup, fs::file_time_type::clock::now() - std::chrono::hours(24 * (30 + day)));
        }

        // Each sequence: per step a change saved cleanly, then a run killed at that step of its
        // saves; then the restart. Every step alone, and every pair of steps in successive runs.
        std::vector<std::vector<Step>> sequences;
        for (Step const first : {Step::Backup, Step::BackupCompanion, Step::File, Step::FileCompanion}) {
            sequences.push_back({first});
            for (Step const second : {Step::Backup, Step::BackupCompanion, Step::File, Step::FileCompanion})
                sequences.push_back({first, second});
        }
        int round = 0;
        for (std::vector<Step> const& sequence : sequences) {
            std::string name;
            std::string newest;
            for (Step const step : sequence) {
                name += std::string(name.empty() ? "" : ", then ") + stepNames[static_cast<int>(step)];
                newest = "Round " + std::to_string(++round);
                saveCleanly(folder / "dvr.conf", nameSetting + newest + "\n");
                CHECK_CASE(name, runKilledAt(home.path(), step));
            }
            CHECK_CASE_EQUAL(name, newest, restartAndReadName(home.path()));
        }
    }
}
