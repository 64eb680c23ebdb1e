// A scripted local camera for the URL template tests (data/url_template_server.py), started on a
// free loopback port for one test and stopped with it.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace cameras_fixture {

class LocalCameraServer {
public:
    // Starts the server and waits up to 10 s for its port; port() is 0 when it did not come up.
    LocalCameraServer()
    {
        int out[2];
        if (::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string const script = std::string(VORELT_TEST_DATA_DIR) + "/url_template_server.py";
        // The server ends itself after this many seconds even if the test never stops it.
        char const* const argv[] = {"/usr/bin/python3", script.c_str(), "90", nullptr};
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        std::string line;
        pollfd waiting{out[0], POLLIN, 0};
        while (m_pid > 0 && line.find('\n') == std::string::npos && ::poll(&waiting, 1, 10000) > 0) {
            char buffer[32];
            ssize_t const count = ::read(out[0], buffer, sizeof buffer);
            if (count <= 0)
                break;
            line.append(buffer, static_cast<std::size_t>(count));
        }
        ::close(out[0]);
        m_port = std::atoi(line.c_str());
    }

    ~LocalCameraServer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    LocalCameraServer(LocalCameraServer const&) = delete;
    LocalCameraServer& operator=(LocalCameraServer const&) = delete;

    int port() const { return m_port; }
    std::string url(std::string const& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

} // namespace cameras_fixture
