// A python program of the tests' data folder run as a peer: its stdin takes commands, its stdout
// gives one answer line per command. Ended when the object goes.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace fieldio_test {

class PythonPeer {
public:
    // Starts VORELT_TEST_DATA_DIR/script (script itself when it is an absolute path) with the
    // arguments under Debian's python3; when its first line is "port N", port() answers N (else 0).
    explicit PythonPeer(std::string const& script, std::vector<std::string> const& arguments = {})
    {
        int in[2];
        int out[2];
        if (::pipe(in) != 0)
            return;
        if (::pipe(out) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string const path = script.starts_with('/') ? script : std::string(VORELT_TEST_DATA_DIR) + "/" + script;
        std::vector<char const*> argv = {"/usr/bin/python3", "-W", "ignore", path.c_str()};
        for (std::string const& argument : arguments)
            argv.push_back(argument.c_str());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv.data()), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = out[0];
        std::string const first = line();
        if (first.rfind("port ", 0) == 0)
            m_port = std::atoi(first.c_str() + 5);
    }
    ~PythonPeer()
    {
        if (m_in >= 0)
            ::close(m_in);
        if (m_out >= 0)
            ::close(m_out);
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    PythonPeer(PythonPeer const&) = delete;
    PythonPeer& operator=(PythonPeer const&) = delete;

    int port() const { return m_port; }

    // Sends the command and answers the line that comes back (empty after 20 s without one).
    std::string ask(std::string const& command)
    {
        std::string const text = command + "\n";
        if (::write(m_in, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            return std::string();
        return line();
    }

private:
    std::string line()
    {
        std::string text;
        pollfd waiting{m_out, POLLIN, 0};
        char c = 0;
        while (m_out >= 0 && ::poll(&waiting, 1, 20000) > 0 && ::read(m_out, &c, 1) == 1 && c != '\n')
            text += c;
        return text;
    }

    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    int m_port = 0;
};

} // namespace fieldio_test
