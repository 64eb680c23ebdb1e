// Debian's socat as the far end of serial lines in tests: a pseudo terminal bridged to a TCP
// listener on loopback, the stand-in of a serial server.
#pragma once

#include <arpa/inet.h>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace dvr::testing {

// A loopback TCP port free a moment ago, below the range the system picks local ports from: a
// connect to a port of that range that nobody listens on may connect the socket to itself.
inline int freeLoopbackPort()
{
    for (int port = 20000 + ::getpid() % 7000, tries = 0; tries < 2000;
         ++tries, port = port < 29999 ? port + 1 : 20000) {
        int const probe = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        bool const free = ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(probe);
        if (free)
            return port;
    }
    return -1;
}

// socat, bounded by timeout(1), started with the arguments; stopped by its pid in the destructor.
class SocatPeer {
public:
    explicit SocatPeer(std::vector<std::string> arguments, int limitSeconds = 30)
    {
        arguments.insert(arguments.begin(), {"timeout", std::to_string(limitSeconds), "socat"});
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (::posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~SocatPeer() { stop(); }
    SocatPeer(SocatPeer const&) = delete;
    SocatPeer& operator=(SocatPeer const&) = delete;

    void stop()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }

    // A pseudo terminal linked at linkPath bridged to a listener on 127.0.0.1:port that serves one
    // connection.
    static std::vector<std::string> serialServer(std::string const& linkPath, int port)
    {
        return {"PTY,link=" + linkPath + ",raw,echo=0",
                "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr"};
    }

private:
    pid_t m_pid = -1;
};

} // namespace dvr::testing
