// The local GStreamer RTSP source (src/network/tests/data/rtsp_source.py) showing a chosen picture
// without a login, for the analytics tests: the ball all over the picture, the ball in the left half
// only, or a bar sweeping left to right; it can be turned black and back while it serves.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace dvr::e2e {

class PictureSource {
public:
    // picture: "ball", "left-ball" or "bar". Waits up to 20 s for the source's port: port() is 0 when it
    // did not come up, and missing() tells why when the GStreamer modules or elements are absent.
    // The source ends itself after lifetime seconds even if the test never stops it.
    PictureSource(std::string const& picture, int lifetime)
    {
        int out[2];
        if (::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string const script = std::string(VORELT_TEST_DATA_DIR) + "/rtsp_source.py";
        std::vector<std::string> args = {"/usr/bin/python3", script,  "--auth",     "none",
                                         "--picture",        picture, "--lifetime", std::to_string(lifetime)};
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
        ::close(out[0]);
        if (line.starts_with("missing:"))
            m_missing = line.substr(0, line.find('\n'));
        else
            m_port = std::atoi(line.c_str());
    }

    ~PictureSource()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    PictureSource(PictureSource const&) = delete;
    PictureSource& operator=(PictureSource const&) = delete;

    // Turns the picture black (true) or back to what it showed (false).
    void black(bool on) const
    {
        if (m_pid > 0)
            ::kill(m_pid, on ? SIGUSR1 : SIGUSR2);
    }

    int port() const { return m_port; }
    std::string const& missing() const { return m_missing; }

private:
    pid_t m_pid = -1;
    int m_port = 0;
    std::string m_missing;
};

} // namespace dvr::e2e
