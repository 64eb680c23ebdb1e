// Test helpers of the TLS tests: a loopback connection pair, a credentials file made once per run and
// an outside tool run as a child process that the test stops by its pid.
#pragma once

#include "network/network_bsdsockets.h"
#include "network/server_certificate.h"
#include "testing/temp_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tlstest {

using namespace std::chrono_literals;

// A key and certificate file as the recorder makes it, shared by every test of the run.
inline std::string const& credentialsFile()
{
    static dvr::testing::TempFolder folder;
    static std::string const path = [] {
        std::string const file = folder.file("server.pem").string();
        generateServerCertificateIfMissing_impl(dvr::UString::fromUTF8(file));
        return file;
    }();
    return path;
}

// A listener on an ephemeral loopback port; connect() adds one client and its accepted side.
struct TlsLoopbackPair {
    TlsLoopbackPair()
    {
        server->setBindHost(dvr::UString("127.0.0.1"));
        bound = !server->bind(0, SocketType::Stream) == false;
    }

    bool connect()
    {
        int error = 0;
        client.reset(dvrNetworkClient::create());
        if (!bound || !client->connect(dvrIPAddress(dvr::UString("127.0.0.1"), server->port()), &error, nullptr))
            return false;
        for (int i = 0; i < 400 && !accepted; ++i) {
            accepted.reset(server->accept());
            if (!accepted)
                std::this_thread::sleep_for(5ms);
        }
        return accepted != nullptr;
    }

    std::unique_ptr<dvrNetworkServer_bsdsockets> server = std::make_unique<dvrNetworkServer_bsdsockets>();
    bool bound = false;
    std::unique_ptr<dvrNetworkClient> client;
    std::unique_ptr<dvrNetwork> accepted;
};

// A free loopback port, found by binding port 0 and letting go of it.
inline int freePort()
{
    dvrNetworkServer_bsdsockets probe;
    probe.setBindHost(dvr::UString("127.0.0.1"));
    if (!probe.bind(0, SocketType::Stream))
        return -1;
    return probe.port();
}

// A child process bounded by timeout(1) to limitSeconds, its standard output and error in a file and
// its standard input a pipe the test writes to. The destructor stops it by its pid.
class ChildProcess {
public:
    ChildProcess(std::vector<std::string> arguments, std::string outputFile, int limitSeconds = 20)
        : m_outputFile(std::move(outputFile))
    {
        // A child that ended early must not take the test down with a write to its input.
        ::signal(SIGPIPE, SIG_IGN);
        arguments.insert(arguments.begin(), {"timeout", std::to_string(limitSeconds)});
        int input[2];
        if (::pipe2(input, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_addopen(&actions, 1, m_outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (::posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        m_input = input[1];
    }
    ~ChildProcess()
    {
        closeInput();
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    ChildProcess(ChildProcess const&) = delete;
    ChildProcess& operator=(ChildProcess const&) = delete;

    bool running() const { return m_pid > 0; }
    void write(std::string const& text) { (void)!::write(m_input, text.data(), text.size()); }
    void closeInput()
    {
        if (m_input >= 0)
            ::close(m_input);
        m_input = -1;
    }
    // Waits up to limit for the process to end; true when it did.
    bool waitForExit(std::chrono::milliseconds limit)
    {
        for (auto waited = 0ms; m_pid > 0 && waited < limit; waited += 20ms) {
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
                return true;
            }
            std::this_thread::sleep_for(20ms);
        }
        return m_pid <= 0;
    }
    std::string output() const { return dvr::testing::TempFolder::read(m_outputFile); }

private:
    std::string m_outputFile;
    pid_t m_pid = -1;
    int m_input = -1;
};

inline bool haveTool(char const* command)
{
    return std::system(command) == 0;
}

} // namespace tlstest
