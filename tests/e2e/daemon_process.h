// Starts the daemon binary as a child process for end-to-end tests and collects its output.
#pragma once

#include "testing/temp_folder.h"

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace dvr::e2e {

// One run of the daemon. When the tests run as root (as CI does) the child drops to the
// unprivileged user "vorelt"; its home is a temporary folder that user owns. Owned by one test.
class DaemonProcess {
public:
    // Starts the daemon with the arguments; standard output and error go to one captured pipe.
    explicit DaemonProcess(std::vector<std::string> const& args);
    ~DaemonProcess();
    DaemonProcess(DaemonProcess const&) = delete;
    DaemonProcess& operator=(DaemonProcess const&) = delete;

    bool started() const { return pid_ > 0; }
    std::filesystem::path const& home() const { return home_.path(); }

    // Waits until the output contains the text or the time runs out; true when it appeared.
    bool waitForOutput(std::string const& text, std::chrono::milliseconds timeout);
    void signal(int number);
    // Waits for the process to end; its exit status, or nothing when it was still running at the
    // end of the time (it is then killed) or ended by a signal.
    std::optional<int> wait(std::chrono::milliseconds timeout);
    std::string const& output() const { return output_; }

private:
    void readAvailable(int timeoutMs);

    testing::TempFolder home_;
    pid_t pid_ = -1;
    int outputFd_ = -1;
    std::string output_;
};

} // namespace dvr::e2e
