// The mail tests' SMTP server: data/smtp_peer.py (Debian's aiosmtpd) on a free loopback port, with
// every mail it took parsed by python's email package and kept as a JSON summary in a folder.
#pragma once

#include "testing/temp_folder.h"

#include <json/json.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

// The server's script; tests outside the mail area name it where their own data folder differs.
#ifndef VORELT_SMTP_PEER_SCRIPT
#define VORELT_SMTP_PEER_SCRIPT VORELT_TEST_DATA_DIR "/smtp_peer.py"
#endif

namespace mail_test {

class SmtpPeer {
public:
    // Starts the server with its options (--tls CERT KEY, --auth USER PASSWORD) and waits up to 10 s
    // for its port; port() is 0 when it did not come up. The server ends itself after lifetime seconds.
    explicit SmtpPeer(std::vector<std::string> const& options = {}, int lifetime = 90)
    {
        int out[2];
        if (::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string const script = VORELT_SMTP_PEER_SCRIPT;
        std::string const seconds = std::to_string(lifetime);
        std::string const folder = m_folder.path().string();
        std::vector<char const*> argv = {"/usr/bin/python3", "-W", "ignore", script.c_str(), folder.c_str()};
        for (std::string const& option : options)
            argv.push_back(option.c_str());
        argv.push_back(seconds.c_str());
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
    ~SmtpPeer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    SmtpPeer(SmtpPeer const&) = delete;
    SmtpPeer& operator=(SmtpPeer const&) = delete;

    int port() const { return m_port; }
    std::filesystem::path const& folder() const { return m_folder.path(); }

    // The summary of the n-th mail taken (from 1), when it has arrived.
    std::optional<Json::Value> mail(int n) const
    {
        std::ifstream in(m_folder.path() / ("mail" + std::to_string(n) + ".json"));
        Json::Value value;
        if (!in || !(in >> value))
            return std::nullopt;
        return value;
    }
    int mailCount() const
    {
        int n = 0;
        while (mail(n + 1))
            ++n;
        return n;
    }

private:
    dvr::testing::TempFolder m_folder;
    pid_t m_pid = -1;
    int m_port = 0;
};

} // namespace mail_test
