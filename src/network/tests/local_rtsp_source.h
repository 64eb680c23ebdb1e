// The local GStreamer RTSP source of the interop tests (data/rtsp_source.py), started on a free
// loopback port for one test and stopped with it, or early to show a source going away.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace dvr::testing {

class LocalRtspSource {
public:
    // auth is "basic", "digest" or "none"; port 0 takes a free one. Starts the source and waits up
    // to 20 s for its port: port() is 0 when it did not come up, and missing() tells why when the
    // GStreamer modules or elements it needs are not installed.
    // reportRtcp: the source prints the RTCP packets clients send it, which waitForOutput finds.
    // lifetime: the seconds after which the source ends itself even if the test never stops it.
    // extra: further options of the script (such as "--picture" and its picture).
    explicit LocalRtspSource(std::string const& auth, int port = 0, std::string const& user = "admin",
                             std::string const& password = "secret", bool reportRtcp = false, int lifetime = 90,
                             std::vector<std::string> const& extra = {})
    {
        int out[2];
        if (::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string const script = std::string(VORELT_TEST_DATA_DIR) + "/rtsp_source.py";
        // Debian's own python3: it has the GObject bindings that another one first on PATH may lack.
        std::vector<std::string> args = {"/usr/bin/python3", script,     "--auth",   auth,
                                         "--port",           std::to_string(port), "--user",   user,
                                         "--password",       password,   "--lifetime", std::to_string(lifetime)};
        if (reportRtcp)
            args.push_back("--report-rtcp");
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string const& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        std::string line;
        pollfd waiting{out[0], POLLIN, 0};
        while (m_pid > 0 && line.find('\n') == std::string::npos && ::poll(&waiting, 1, 20000) > 0) {
            char buffer[256];
            ssize_t const count = ::read(out[0], buffer, sizeof buffer);
            if (count <= 0)
                break;
            line.append(buffer, static_cast<std::size_t>(count));
        }
        // The source keeps printing only when asked to report: then the output stays open to read.
        if (reportRtcp)
            m_output = out[0];
        else
            ::close(out[0]);
        if (line.starts_with("missing:"))
            m_missing = line.substr(0, line.find('\n'));
        else
            m_port = std::atoi(line.c_str());
        m_printed = line;
    }

    ~LocalRtspSource()
    {
        stop();
        if (m_output >= 0)
            ::close(m_output);
    }

    // Reads the source's output for up to limit until it holds text; true when it does.
    bool waitForOutput(std::string const& text, std::chrono::milliseconds limit)
    {
        auto const end = std::chrono::steady_clock::now() + limit;
        while (m_printed.find(text) == std::string::npos && m_output >= 0) {
            auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd waiting{m_output, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&waiting, 1, static_cast<int>(left.count())) <= 0)
                break;
            char buffer[1024];
            ssize_t const count = ::read(m_output, buffer, sizeof buffer);
            if (count <= 0)
                break;
            m_printed.append(buffer, static_cast<std::size_t>(count));
        }
        return m_printed.find(text) != std::string::npos;
    }

    LocalRtspSource(LocalRtspSource const&) = delete;
    LocalRtspSource& operator=(LocalRtspSource const&) = delete;

    // Ends the source at once, its open sessions with it.
    void stop()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

    // Sends the running source a signal (the script turns its picture black on SIGUSR1 and back on
    // SIGUSR2).
    void signal(int number) const
    {
        if (m_pid > 0)
            ::kill(m_pid, number);
    }

    int port() const { return m_port; }
    std::string const& missing() const { return m_missing; }
    std::string url(std::string const& path) const { return "rtsp://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    pid_t m_pid = -1;
    int m_output = -1; // the source's output while it reports RTCP
    std::string m_printed;
    int m_port = 0;
    std::string m_missing;
};

} // namespace dvr::testing
