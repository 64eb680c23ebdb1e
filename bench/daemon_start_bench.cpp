// Timing of the daemon's start-up up to its main loop and of its orderly stop, with settings files
// of 10 and 1,000 users and as many permission groups.
//
// Usage: bench_daemon_start [runs]   starts the daemon (as the user "vorelt" when run as root) in a
// temporary home holding the settings file, measures the time from the start of the process to its
// start line in the log file ("... started.", logged once the globals exist and the settings file is
// replayed) and from SIGTERM to the end of the process (which saves the settings file), and prints
// the median of the runs (3 by default). The baseline is the same process answering "--version",
// which reads and verifies the built-in resources and ends.
#include "daemon_process.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using dvr::e2e::DaemonProcess;
using namespace std::chrono_literals;

std::string const startedLine = "Vorelt (" VORELT_VERSION ") started.";

double ms(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// A settings file with count users (each a member of nothing yet) and count groups.
void writeSettings(std::filesystem::path const& home, int count)
{
    std::filesystem::create_directories(home / ".vorelt");
    std::ofstream out(home / ".vorelt" / "dvr.conf");
    out << "# User settings\n";
    for (int i = 0; i < count; ++i)
        out << "adduser user" << i << " secret" << i << "\n";
    out << "# Group settings\n";
    for (int i = 0; i < count; ++i)
        out << "addgroup group" << i << "\n";
}

struct Timing {
    double start = 0;
    double stop = 0;
    bool ok = false;
};

Timing runOnce(int count)
{
    dvr::testing::TempFolder home;
    writeSettings(home.path(), count);
    Timing timing;
    Clock::time_point const begin = Clock::now();
    DaemonProcess daemon({"--disable-watchdog"}, DaemonProcess::Options::inHome(home.path()));
    if (!daemon.started() || !daemon.waitForFile(daemon.logFile(), startedLine, 600s))
        return timing;
    timing.start = ms(Clock::now() - begin);
    Clock::time_point const stopping = Clock::now();
    daemon.signal(SIGTERM);
    timing.ok = daemon.wait(600s).has_value();
    timing.stop = ms(Clock::now() - stopping);
    return timing;
}

} // namespace

int main(int argc, char** argv)
{
    int const runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    std::vector<double> baseline;
    for (int run = 0; run < runs; ++run) {
        Clock::time_point const begin = Clock::now();
        DaemonProcess daemon({"--version"});
        if (!daemon.started() || !daemon.wait(120s)) {
            std::fprintf(stderr, "the daemon did not answer --version\n");
            return 1;
        }
        baseline.push_back(ms(Clock::now() - begin));
    }
    std::printf("%-28s %10.1f ms\n", "baseline: --version", median(baseline));

    for (int count : {10, 1000}) {
        std::vector<double> starts;
        std::vector<double> stops;
        for (int run = 0; run < runs; ++run) {
            Timing const timing = runOnce(count);
            if (!timing.ok) {
                std::fprintf(stderr, "the daemon with %d users and groups did not start and stop\n", count);
                return 1;
            }
            starts.push_back(timing.start);
            stops.push_back(timing.stop);
        }
        std::printf("%5d users and groups: start %10.1f ms   stop %10.1f ms\n", count, median(starts), median(stops));
    }
    return 0;
}
