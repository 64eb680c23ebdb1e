// Timing of settings-page windows opened over a loopback WebSocket, and of xsltproc rendering the
// same window XML, shared by the window benchmarks.
#pragma once

#include "web/ui/tests/page_client.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <vector>

extern char** environ;

namespace window_timing {

using Clock = std::chrono::steady_clock;

inline constexpr char const* kXsltproc = "/usr/bin/xsltproc";

inline double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The value at p (0 to 1) of the sorted values; 0 for none.
inline double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    std::size_t const index = std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

// The payload of the next "openpage" command; empty when the connection ended first. The page's
// messages are compact JSON with sorted keys, so the command is found without parsing the HTML.
inline std::string readOpenPage(web_testing::RawClient& client)
{
    for (page_testing::ServerFrame frame = page_testing::readFrame(client); frame.opcode != -1 && frame.opcode != 8;
         frame = page_testing::readFrame(client))
        if (frame.opcode == 1 && frame.payload.find("\"command\":\"openpage\"") != std::string::npos)
            return frame.payload;
    return {};
}

// The wall time of one `xsltproc sheet document` with its output discarded (ms); negative when it
// could not run or failed.
inline double timeXsltproc(std::string const& sheet, std::string const& document)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> arguments{kXsltproc, sheet, document};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    Clock::time_point const start = Clock::now();
    pid_t child = 0;
    int const spawned = posix_spawn(&child, kXsltproc, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return msSince(start);
}

} // namespace window_timing
