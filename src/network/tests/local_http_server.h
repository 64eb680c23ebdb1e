// A scripted local HTTP server of the tests, started on a free loopback port for one test and stopped
// with it: by default the fetch and stream tests' data/http_test_server.py, or another script of the
// test's data folder that prints its port on its first line and takes its lifetime last.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace dvr::testing {

class LocalHttpServer {
public:
    // Starts the script with the arguments and waits up to 10 s for its port; port() is 0 when it did
    // not come up.
    explicit LocalHttpServer(std::string const& scriptName = "http_test_server.py",
                             std::vector<std::string> const& arguments = {})
    {
        int out[2];
        if (::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string const script = std::string(VORELT_TEST_DATA_DIR) + "/" + scriptName;
        std::vector<char const*> argv = {"/usr/bin/python3", script.c_str()};
        for (std::string const& argument : arguments)
            argv.push_back(argument.c_str());
        // The server ends itself after this many seconds even if the test never stops it.
        argv.push_back("90");
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv.data()), environ) != 0)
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

    ~LocalHttpServer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    LocalHttpServer(LocalHttpServer const&) = delete;
    LocalHttpServer& operator=(LocalHttpServer const&) = delete;

    int port() const { return m_port; }
    std::string url(std::string const& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

} // namespace dvr::testing
