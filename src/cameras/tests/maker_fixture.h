// What the camera maker driver tests share: the services a camera asks for, cameras made by type key
// and configured by console lines, the local GStreamer RTSP source with the makers' stream paths, a
// maker's CGI interface (data/maker_cgi_server.py) that notes the requests it got behind a Basic or
// Digest login, and ffmpeg's multipart MJPEG server.
#pragma once

#include "cameras/tests/rtsp_source_fixture.h"

#include "devices/camera_settings.h"
#include "devices/device.h"
#include "devices/type_registry.h"
#include "image/image_settings.h"
#include "network/fetch.h"
#include "network/tests/local_http_server.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "runtime/service.h"
#include "testing/eventually.h"
#include "tools/command.h"
#include "users/global_state.h"
#include "users/passwords.h"

#include <UnitTest++/UnitTestPP.h>

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace maker_fixture {

using dvr::US;
using dvr::UString;

// The login of the fakes and sources: characters that would move a split of a URL's user information.
inline char const* const makerUser = "cam";
inline char const* const makerPassword = "p@ss/w#rd";

class NoImageSettings : public dvr::ImageSettings {
public:
    dvrSettingSet const* globalSettings() override { return nullptr; }
};

// The core's services with the right "c_preset" held or not.
class PresetRight : public objects_fixture::CoreServicesFake {
public:
    bool hasRights(UString const& right) override { return granted && right == US("c_preset"); }
    bool granted = true;
};

struct Services {
    dvr::PasswordScrambling scrambling;
    dvr::ScopedService<dvr::PasswordScrambler> scrambler{&scrambling};
    dvr::Installed<dvr::CoreServices, PresetRight> core;
    dvr::Installed<dvr::ImageSettings, NoImageSettings> imageSettings;
    dvr::Installed<dvr::GlobalState, rtsp_source_fixture::NoGlobals> globals;
    dvr::Installed<dvr::CameraSettings, rtsp_source_fixture::NoCameraSettings> cameraSettings;
    objects_fixture::MainLoopFake mainLoop;
};

// The device the registry makes for the type key, as the wanted class; null (and nothing left) when
// the key makes none or another class.
template <typename Camera> std::unique_ptr<Camera> make(char const* typeKey)
{
    dvrDevice* const device = createDeviceOfType(UString::fromASCII(typeKey));
    auto* const camera = dynamic_cast<Camera*>(device);
    if (camera == nullptr)
        delete device;
    return std::unique_ptr<Camera>(camera);
}

// A console "set device" line for one setting, handed to the object as the console does.
inline void set(dvrObject& object, char const* name, char const* kind, std::string const& value)
{
    object.handleCommand(dvrCommand(US("set"))
                         << US("device") << object.getSettingSet()->getS(US("uuid")) << UString::fromASCII(name)
                         << UString::fromASCII(kind) << UString::fromUTF8(value));
}

// A "dome" line for the camera: the words after the camera's name.
inline dvrCommand domeLine(dvrObject& camera, std::vector<std::string> const& words)
{
    dvrCommand command(US("dome"));
    command << camera.getName();
    for (std::string const& word : words)
        command << UString::fromUTF8(word);
    return command;
}

inline std::string joined(std::vector<std::string> const& words)
{
    std::string text;
    for (std::string const& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

// The local RTSP source with further mounts ("/profile2/media.smp=h264", ...), behind the makers' login.
class MakerSource {
public:
    MakerSource(std::string const& auth, std::vector<std::string> const& mounts)
        : m_source(auth, 0, makerUser, makerPassword, false, 90, mountOptions(mounts))
    {
    }

    // False when the source cannot serve (the reason printed; a source that did not come up fails).
    bool usable(char const* test) const
    {
        if (!m_source.missing().empty()) {
            std::printf("%s skipped: %s\n", test, m_source.missing().c_str());
            return false;
        }
        CHECK(m_source.port() > 0);
        return m_source.port() > 0;
    }
    int port() const { return m_source.port(); }

private:
    static std::vector<std::string> mountOptions(std::vector<std::string> const& mounts)
    {
        std::vector<std::string> options;
        for (std::string const& mount : mounts) {
            options.push_back("--mount");
            options.push_back(mount);
        }
        return options;
    }

    dvr::testing::LocalRtspSource m_source;
};

// The maker's CGI interface behind the login in the scheme auth ("basic" or "digest").
class MakerCgi {
public:
    explicit MakerCgi(std::string const& auth, std::vector<std::string> const& options = {})
        : m_server("maker_cgi_server.py", arguments(auth, options))
    {
    }

    int port() const { return m_server.port(); }
    // "<scheme> <target>" of every request that passed the login, and "login-in-target <target>"
    // lines for targets that carried the login.
    std::vector<std::string> log() const
    {
        std::string const text = fetchUrl(UString::fromUTF8(m_server.url("/log")), nullptr, {}, {}).getUTF8();
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    bool seen(std::string const& line) const
    {
        std::vector<std::string> const lines = log();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Waits up to 10 s for the line.
    bool waitFor(std::string const& line) const
    {
        return dvr::testing::eventually([&] { return seen(line); }, std::chrono::seconds(10));
    }
    // The lines whose target starts with the prefix, scheme left out.
    std::vector<std::string> targets(std::string const& prefix) const
    {
        std::vector<std::string> found;
        for (std::string const& line : log()) {
            std::size_t const blank = line.find(' ');
            if (blank != std::string::npos && line.compare(blank + 1, prefix.size(), prefix) == 0)
                found.push_back(line.substr(blank + 1));
        }
        return found;
    }

private:
    static std::vector<std::string> arguments(std::string const& auth, std::vector<std::string> const& options)
    {
        std::vector<std::string> all = {"--auth", auth, "--user", makerUser, "--password", makerPassword};
        all.insert(all.end(), options.begin(), options.end());
        return all;
    }

    dvr::testing::LocalHttpServer m_server;
};

// ffmpeg's multipart MJPEG server of a moving test picture on a free loopback port, for one client
// at any path; it ends after that client or after 60 s.
class FfmpegMjpeg {
public:
    FfmpegMjpeg()
    {
        m_port = freePort();
        if (m_port == 0)
            return;
        std::string const url = "http://127.0.0.1:" + std::to_string(m_port) + "/";
        std::vector<std::string> const args = {"/usr/bin/ffmpeg",
                                               "-nostdin",
                                               "-loglevel",
                                               "quiet",
                                               "-re",
                                               "-f",
                                               "lavfi",
                                               "-i",
                                               "testsrc=size=320x240:rate=10",
                                               "-t",
                                               "60",
                                               "-c:v",
                                               "mjpeg",
                                               "-f",
                                               "mpjpeg",
                                               "-listen",
                                               "1",
                                               url};
        std::vector<char*> argv;
        for (std::string const& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            m_pid = -1;
            m_port = 0;
            return;
        }
        // Asking the port would take the one client ffmpeg serves: the socket table shows when it
        // listens.
        if (!dvr::testing::eventually([this] { return listening(); }, std::chrono::seconds(10)))
            m_port = 0;
    }
    ~FfmpegMjpeg()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    FfmpegMjpeg(FfmpegMjpeg const&) = delete;
    FfmpegMjpeg& operator=(FfmpegMjpeg const&) = delete;

    // 0 when ffmpeg did not come up.
    int port() const { return m_port; }

private:
    static int freePort()
    {
        int const fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        ::close(fd);
        return port;
    }
    bool listening() const
    {
        char wanted[16];
        std::snprintf(wanted, sizeof wanted, ":%04X", m_port);
        std::ifstream table("/proc/net/tcp");
        for (std::string line; std::getline(table, line);) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            if (local.size() > 5 && local.compare(local.size() - 5, 5, wanted) == 0 && state == "0A")
                return true;
        }
        return false;
    }

    pid_t m_pid = -1;
    int m_port = 0;
};

} // namespace maker_fixture
