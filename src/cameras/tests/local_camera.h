// The local camera of the stream and snapshot camera tests: JPEG pictures made at run time, served
// by data/camera_http_server.py on a free loopback port for one test and stopped with it.
#pragma once

#include "codecs/codec.h"
#include "image/image.h"
#include "network/tests/local_http_server.h"
#include "runtime/dynamic_buffer.h"
#include "testing/temp_folder.h"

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
        : m_server("camera_http_server.py", {writePictures(m_folder, pictures)})
    {
    }

    int port() const { return m_server.port(); }
    std::string host() const { return "127.0.0.1:" + std::to_string(port()); }
    std::string url(std::string const& path) const { return "http://" + host() + path; }

private:
    // Writes the pictures as 0.jpg, 1.jpg, ... into the folder; its path.
    static std::string writePictures(dvr::testing::TempFolder& folder, std::vector<std::string> const& pictures)
    {
        for (std::size_t i = 0; i < pictures.size(); ++i)
            folder.write(std::to_string(i) + ".jpg", pictures[i]);
        return folder.path().string();
    }

    dvr::testing::TempFolder m_folder;
    dvr::testing::LocalHttpServer m_server; // after the folder it serves
};

} // namespace cameras_test
