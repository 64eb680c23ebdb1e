// Child-process control for end-to-end tests.
#include "daemon_process.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace dvr::e2e {

DaemonProcess::DaemonProcess(std::vector<std::string> const& args) : DaemonProcess(args, Options{})
{
}

// Every early return leaves pid_ at -1, which started() reports as false. ownHome_ is declared
// before homePath_, so its path is ready for the initializer.
DaemonProcess::DaemonProcess(std::vector<std::string> const& args, Options const& options)
    : homePath_(options.home.empty() ? ownHome_.path() : options.home)
{
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    bool const dropPrivileges = uid == 0 && !options.asRoot;
    if (dropPrivileges) {
        passwd const* user = ::getpwnam("vorelt");
        if (user == nullptr)
            return; // the install script creates the user; started() tells the test
        uid = user->pw_uid;
        gid = user->pw_gid;
        // The whole home, with what a test put there beforehand, belongs to that user.
        if (::chown(homePath_.c_str(), uid, gid) != 0)
            return;
        std::error_code error;
        // lchown changes a symbolic link itself, not the file it points to, which may lie outside
        // the home.
        for (auto const& entry : std::filesystem::recursive_directory_iterator(homePath_, error))
            if (::lchown(entry.path().c_str(), uid, gid) != 0)
                return;
    }

    int fds[2];
    // Close-on-exec keeps the original pipe ends out of the daemon. The copies dup2 makes on
    // standard output and error don't inherit the flag and stay open.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return;
    std::vector<std::string> argvText = options.wrapper;
    argvText.push_back(daemonPath());
    argvText.insert(argvText.end(), args.begin(), args.end());
    // These pointers lead into argvText, which must not change from here on: growing it could move
    // the strings. execvp needs the closing null.
    std::vector<char*> argv;
    for (std::string& text : argvText)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    // The child leaves through _exit when a step fails, so it neither runs the test program's exit
    // handlers nor flushes its copied stdio buffers.
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::dup2(fds[1], STDERR_FILENO);
        // The single-instance lock lies in /dev/shm and is named after the user: a daemon of its own
        // gets a mount namespace whose /dev/shm is a fresh tmpfs, made while still root.
        if (options.ownShm && ::geteuid() == 0 &&
            (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
             ::mount("tmpfs", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777,size=64m") != 0))
            ::_exit(126);
        // The user id goes last: without root, setgroups and setgid would be refused. The mounts
        // above need root as well.
        if (dropPrivileges && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            ::_exit(127);
        ::setenv("HOME", options.homeVariable ? options.homeVariable->c_str() : homePath_.c_str(), 1);
        ::umask(022);
        if (::chdir(homePath_.c_str()) != 0)
            ::_exit(127);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    // The parent's write end had to be closed first. While it stayed open, the pipe would never
    // reach end of file and the draining loop in wait() would not finish.
    outputFd_ = fds[0];
}

DaemonProcess::~DaemonProcess()
{
    // Only a child not yet reaped is killed here; the waitpid after it keeps a zombie from staying
    // behind.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (outputFd_ >= 0)
        ::close(outputFd_);
}

// Does one poll and at most one read of 4096 bytes, so callers loop. A timeout leaves the pipe
// open; end of file or a read error closes it and sets outputFd_ to -1.
void DaemonProcess::readAvailable(int timeoutMs)
{
    if (outputFd_ < 0)
        return;
    pollfd poller{outputFd_, POLLIN, 0};
    if (::poll(&poller, 1, timeoutMs) <= 0)
        return;
    char buffer[4096];
    ssize_t const got = ::read(outputFd_, buffer, sizeof buffer);
    if (got > 0) {
        output_.append(buffer, static_cast<std::size_t>(got));
    } else {
        ::close(outputFd_);
        outputFd_ = -1;
    }
}

bool DaemonProcess::waitForOutput(std::string const& text, std::chrono::milliseconds timeout)
{
    auto const deadline = std::chrono::steady_clock::now() + timeout;
    // The search covers everything collected so far, so text printed before the call counts, and
    // so does text split across two reads.
    while (output_.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= deadline || outputFd_ < 0)
            return false;
        readAvailable(50);
    }
    return true;
}

bool DaemonProcess::waitForFile(std::filesystem::path const& file, std::string const& text,
                                std::chrono::milliseconds timeout)
{
    auto const deadline = std::chrono::steady_clock::now() + timeout;
    // The file is read anew each round, and a missing one reads as empty, so the wait may begin
    // before the daemon creates it.
    while (readFile(file).find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // Emptying the pipe meanwhile keeps the daemon from blocking on a full one. After end of
        // file only the sleep paces the loop, since a detached daemon may still write the file.
        if (outputFd_ >= 0)
            readAvailable(10);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool DaemonProcess::runningAsRoot()
{
    return ::geteuid() == 0;
}

std::string DaemonProcess::daemonPath()
{
    char const* const other = std::getenv("VORELT_E2E_DAEMON");
    // A variable that is set but empty counts as unset.
    return other != nullptr && *other != '\0' ? std::string(other) : std::string(VORELTD_PATH);
}

bool runShell(std::string const& command)
{
    int const status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string shellOutput(std::string const& command, int seconds, int* status)
{
    std::string output;
    // A single command that runs out of time yields the exit status of timeout itself, 124, rather
    // than -1.
    FILE* const pipe = ::popen(("timeout " + std::to_string(seconds) + " " + command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    int const result = ::pclose(pipe);
    if (status != nullptr)
        *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
}

int freeLoopbackPort()
{
    int const probe = ::socket(AF_INET, SOCK_STREAM, 0);
    if (probe < 0)
        return 0;
    // The port stays zero, which makes bind pick a free one; getsockname then reads it back.
    // Closing the probe releases it, so another process can take it before the caller does.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(probe);
    return port;
}

std::size_t countInFile(std::filesystem::path const& file, std::string const& text)
{
    // An empty text would match at every position.
    if (text.empty())
        return 0;
    // The log writes a message repeated at once a single time, followed by "The previous message
    // repeated once." or "... repeated N times.": those count as the repetitions they stand for.
    std::string const repeated = "The previous message repeated ";
    std::istringstream content(readFile(file));
    std::size_t count = 0;
    // Whether the last line that is not a note held the text. Notes skip the reset below, so they
    // still refer to that line.
    bool lastMatched = false;
    for (std::string line; std::getline(content, line);) {
        std::size_t const note = line.find(repeated);
        if (note != std::string::npos) {
            if (lastMatched) {
                std::string const rest = line.substr(note + repeated.size());
                // A matching line followed by "repeated 3 times." counts 1 + 3 = 4; strtoul stops
                // at the blank after the number.
                count += rest.rfind("once", 0) == 0 ? 1 : std::strtoul(rest.c_str(), nullptr, 10);
            }
            continue;
        }
        lastMatched = false;
        // Advancing by one character counts overlapping matches: "aa" occurs twice in "aaa".
        for (std::size_t at = line.find(text); at != std::string::npos; at = line.find(text, at + 1)) {
            ++count;
            lastMatched = true;
        }
    }
    return count;
}

std::string readFile(std::filesystem::path const& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ProcessUsage usageOf(pid_t pid)
{
    ProcessUsage usage;
    std::istringstream lines(readFile("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(lines, line);) {
        // atol skips the blanks after the label and stops at the unit, so "VmRSS: 5120 kB" gives
        // 5120.
        if (line.rfind("Threads:", 0) == 0)
            usage.threads = std::atol(line.c_str() + 8);
        else if (line.rfind("VmRSS:", 0) == 0)
            usage.rssKiB = std::atol(line.c_str() + 6);
    }
    return usage;
}

bool DaemonProcess::ended() const
{
    if (pid_ <= 0)
        return true;
    siginfo_t info{};
    // WNOWAIT leaves the exit status for wait() to collect. With WNOHANG, waitid also returns 0
    // for a running child, so the zeroed si_pid tells the two apart.
    return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_;
}

void DaemonProcess::signal(int number)
{
    // The guard matters: kill with -1 would signal every process the caller may reach.
    if (pid_ > 0)
        ::kill(pid_, number);
}

std::optional<int> DaemonProcess::wait(std::chrono::milliseconds timeout)
{
    if (pid_ <= 0)
        return std::nullopt;
    auto const deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
        pid_t const done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_)
            break;
        // The stacks must be taken before SIGKILL. gdb may need up to 60 seconds, so the call can
        // last well past the timeout.
        if (std::chrono::steady_clock::now() >= deadline) {
            // A daemon that does not end: show where each of its threads stands before it goes, the main
            // thread first (a cut log keeps its start).
            std::fprintf(
                stderr, "The daemon did not end in time; its threads:\n%s\n",
                shellOutput("gdb -p " + std::to_string(pid_) +
                                " -batch -nx -ex 'thread 1' -ex 'bt 30' -ex 'thread apply all bt 30' 2>/dev/null"
                                " | grep -E '^(Thread|#|\\[Current)'",
                            60)
                    .c_str());
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
            return std::nullopt;
        }
        // A child blocked on a full pipe could never exit, so its output is read while waiting.
        readAvailable(20);
    }
    // Once reaped, the number may be given to another process; -1 keeps signal() and the
    // destructor away from it.
    pid_ = -1;
    // Collects what was still in the pipe at exit. End of file comes only when no process holds
    // the write end, descendants included.
    while (outputFd_ >= 0)
        readAvailable(100);
    if (!WIFEXITED(status)) {
        // A crash or a sanitizer's abort: show what the daemon printed last, which holds the report.
        constexpr std::size_t shown = 16000;
        // Of 20000 bytes, the first 4000 are skipped and the last 16000 shown.
        std::fprintf(stderr, "The daemon ended by signal %d; the end of its output:\n%s\n",
                     WIFSIGNALED(status) ? WTERMSIG(status) : 0,
                     output_.substr(output_.size() > shown ? output_.size() - shown : 0).c_str());
        return std::nullopt;
    }
    return WEXITSTATUS(status);
}

} // namespace dvr::e2e
