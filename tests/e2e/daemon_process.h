// Starts the daemon binary as a child process for end-to-end tests and collects its output.
#pragma once

#include "testing/temp_folder.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace dvr::e2e {

// One run of the daemon. When the tests run as root (as CI does) the child drops to the
// unprivileged user "vorelt" unless asked to stay root; its home is a temporary folder that user
// owns, or the home of an earlier run. Owned by one test.
class DaemonProcess {
public:
    struct Options {
        // The home folder to run in; empty: a temporary folder of this run.
        std::filesystem::path home;
        // Stay the superuser when the tests run as root.
        bool asRoot = false;
        // A command the daemon is started through (its arguments, then the daemon's path and
        // arguments follow), such as strace; empty: the daemon itself.
        std::vector<std::string> wrapper;
        // The value of HOME when it is not the home folder (a home that does not exist).
        std::optional<std::string> homeVariable;
        // A /dev/shm of its own (a private mount namespace with a fresh tmpfs there), so that several
        // daemons of one test, all run by the same user, each take their own single-instance lock.
        // Only when the tests run as root; otherwise the daemon shares the test's /dev/shm.
        bool ownShm = false;

        // The options of a run in that home.
        static Options inHome(std::filesystem::path const& folder)
        {
            Options options;
            options.home = folder;
            return options;
        }
    };

    // Starts the daemon with the arguments; standard output and error go to one captured pipe.
    explicit DaemonProcess(std::vector<std::string> const& args);
    DaemonProcess(std::vector<std::string> const& args, Options const& options);
    ~DaemonProcess();
    DaemonProcess(DaemonProcess const&) = delete;
    DaemonProcess& operator=(DaemonProcess const&) = delete;

    bool started() const { return pid_ > 0; }
    // The started process (the wrapper when there is one); -1 after wait.
    pid_t pid() const { return pid_; }
    // Whether the started process has ended; it stays waitable.
    bool ended() const;
    std::filesystem::path const& home() const { return homePath_; }
    // The daemon's log file in its home ("Vorelt/vorelt.log").
    std::filesystem::path logFile() const { return homePath_ / "Vorelt" / "vorelt.log"; }

    // Waits until the output contains the text or the time runs out; true when it appeared.
    bool waitForOutput(std::string const& text, std::chrono::milliseconds timeout);
    // Waits until the file holds the text or the time runs out; true when it appeared.
    bool waitForFile(std::filesystem::path const& file, std::string const& text, std::chrono::milliseconds timeout);
    void signal(int number);
    // Waits for the process to end; its exit status, or nothing when it was still running at the
    // end of the time (it is then killed) or ended by a signal.
    std::optional<int> wait(std::chrono::milliseconds timeout);
    std::string const& output() const { return output_; }

    // Whether the tests run as the superuser.
    static bool runningAsRoot();
    // The daemon binary under test: $VORELT_E2E_DAEMON when set (to run the tests against another
    // build), else the one built with the tests.
    static std::string daemonPath();

private:
    void readAvailable(int timeoutMs);

    testing::TempFolder ownHome_;
    std::filesystem::path homePath_;
    pid_t pid_ = -1;
    int outputFd_ = -1;
    std::string output_;
};

// The line the daemon logs when its global start-up is complete.
inline std::string const startedLine = "Vorelt (" VORELT_VERSION ") started.";

// The whole text of a file; empty when it cannot be read.
std::string readFile(std::filesystem::path const& file);

// Threads and resident memory (KiB) of a process, from /proc/<pid>/status; zeros when it is gone.
struct ProcessUsage {
    long threads = 0;
    long rssKiB = 0;
};
ProcessUsage usageOf(pid_t pid);

// Runs the shell command line; true when it ended with status 0.
bool runShell(std::string const& command);

// What the shell command writes (standard error joined to standard output), ended after seconds;
// its exit status through status when given (-1 when it did not exit by itself).
std::string shellOutput(std::string const& command, int seconds, int* status = nullptr);

// A TCP port of loopback that was free a moment ago; 0 when none could be found.
int freeLoopbackPort();

// How many times the text occurs in the file, a log line's "The previous message repeated" note
// counting for the repetitions of the line before it (0 when it cannot be read).
std::size_t countInFile(std::filesystem::path const& file, std::string const& text);

} // namespace dvr::e2e
