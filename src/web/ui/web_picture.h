// dvr::WebPictureEncoder: pictures scaled to fit the size a browser asked for and compressed as JPEG.
#pragma once

#include <memory>
#include <string>

class dvrCodec_jpeg;
class dvrImage;

namespace dvr {

// One encoder for the pictures of one send, at one quality (0 to 100). Pictures in the decoders'
// planar 4:2:0 form are compressed straight from their planes by libjpeg-turbo; any other form goes
// through the JPEG codec, which converts it. Owned by its caller and used on one thread.
class WebPictureEncoder {
public:
    explicit WebPictureEncoder(int quality);
    ~WebPictureEncoder();
    WebPictureEncoder(WebPictureEncoder const&) = delete;
    WebPictureEncoder& operator=(WebPictureEncoder const&) = delete;

    // The JPEG bytes of picture reduced (or enlarged) to fit width x height with its proportions kept,
    // in its own pixel format, unflipped. Empty when the picture is empty, when a side of the size is
    // 0 or below (such a size never reaches the scaler: there is nothing to show), when the scaler
    // cannot be set up or the compression produced nothing.
    std::string encode(dvrImage const& picture, int width, int height);

private:
    std::string compressPlanes(dvrImage const& picture);

    int const m_quality;
    void* m_turbo = nullptr; // the libjpeg-turbo compressor; null when it could not be made
    // The compressor's output buffer, kept between pictures and grown to the worst case of the
    // largest picture so far, so a send does not allocate and fault in a new one per picture.
    unsigned char* m_output = nullptr;
    unsigned long m_outputCapacity = 0; // bytes
    std::unique_ptr<dvrCodec_jpeg> m_codec;
};

} // namespace dvr
