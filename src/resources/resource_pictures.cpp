// JPEG reading and PNG writing for the built-in resources, through the codec interface.
#include "resources/resource_pictures.h"

#include "codecs/codec.h"
#include "codecs/codec_jpeg.h"
#include "runtime/dynamic_buffer.h"

#include <climits>

namespace dvr {

dvrImage decodeJPEG(std::uint8_t const* data, std::size_t length)
{
    if (data == nullptr || length == 0 || length > UINT_MAX)
        return dvrImage();
    // The libjpeg codec itself: the environment switch that makes MJPG codecs libavcodec ones does
    // not concern the resources.
    dvrCodec_jpeg decoder(dvrCodec::DECODER);
    dvrImage picture;
    if (!decoder.decode(data, unsigned(length), picture, std::nullopt, nullptr, nullptr))
        return dvrImage();
    return picture.convert(RGB32);
}

bool encodePNG(dvrImage const& picture, std::vector<std::uint8_t>& output)
{
    if (!picture.isOk())
        return false;
    std::unique_ptr<dvrCodec> const encoder = dvrCodec::create(dvrCodec::ENCODER, dvrCodec::PNG);
    dvrDynamicBuffer<unsigned char> bytes;
    if (!encoder || !encoder->encode(picture, bytes, nullptr) || bytes.getSize() == 0)
        return false;
    output.assign(bytes.getBuffer(), bytes.getBuffer() + bytes.getSize());
    return true;
}

} // namespace dvr
