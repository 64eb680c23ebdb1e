// The local camera of the stream and snapshot camera tests: JPEG pictures made at run time, served
// by data/camera_http_server.py on a free loopback port for one test and stopped with it.
#pragma once

#include "codecs/codec.h"
#include "image/image.h"
#include "runtime/dynamic_buffer.h"
#include "testing/temp_folder.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace cameras_test {

// The login the local camera asks for: characters that would need escaping inside a URL.
inline char const* const cameraUser = "cam";
inline char const* const cameraPassword = "p@ss:w/rd";

// A grey JPEG picture of width x height whose every pixel is shade; empty when it cannot be encoded.
inline std::string jpegPicture(unsigned width, unsigned height, unsigned char shade)
{
    dvrImage picture(width, height, dvr::GRAY8, std::nullopt, 1);
    for (unsigned row = 0; row < height; ++row)
        std::memset(const_cast<std::uint8_t*>(picture.getPlane(0)) + row * unsigned(picture.getLinesize(0)), shade,
                    width);
    std::unique_ptr<dvrCodec> const encoder = dvrCodec::create(dvrCodec::ENCODER, dvrCodec::MJPG);
    dvrDynamicBuffer<unsigned char> bytes(1024);
    if (!encoder || !encoder->init(width, height) || !encoder->encode(picture, bytes, nullptr))
        return {};
    return std::string(reinterpret_cast<char const*>(bytes.getBuffer()), bytes.getSize());
}

class LocalCamera {
public:
    // Serves the pictures (at least one); port() is 0 when the server did not come up within 10 s.
    explicit LocalCamera(std::vector<std::string> const& pictures)
    {
        for (std::size_t i = 0; i < pictures.size(); ++i)
            m_folder.write(std::to_string(i) + ".jpg", pictures[i]);
        int out[2];
        if (::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string const script = std::string(VORELT_TEST_DATA_DIR) + "/camera_http_server.py";
        std::string const folder = m_folder.path().string();
        // The server ends itself after this many seconds even if the test never stops it.
        char const* const argv[] = {"/usr/bin/python3", script.c_str(), folder.c_str(), "90", nullptr};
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

    ~LocalCamera()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    LocalCamera(LocalCamera const&) = delete;
    LocalCamera& operator=(LocalCamera const&) = delete;

    int port() const { return m_port; }
    std::string host() const { return "127.0.0.1:" + std::to_string(m_port); }
    std::string url(std::string const& path) const { return "http://" + host() + path; }

private:
    dvr::testing::TempFolder m_folder;
    pid_t m_pid = -1;
    int m_port = 0;
};

} // namespace cameras_test
