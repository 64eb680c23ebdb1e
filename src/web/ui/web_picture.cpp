// Scaling and compressing the pictures the web pages send.
#include "web/ui/web_picture.h"

#include "codecs/codec_jpeg.h"
#include "image/image.h"
#include "runtime/dynamic_buffer.h"

#include <optional>

namespace dvr {

std::string encodeWebPicture(dvrImage const& picture, int width, int height, dvrCodec_jpeg& encoder)
{
    if (!picture.isOk() || width <= 0 || height <= 0)
        return {};
    dvrImage const scaled = picture.transform(unsigned(width), unsigned(height), true, std::nullopt, false, false, true);
    if (!scaled.isOk())
        return {};
    dvrDynamicBuffer<unsigned char> output(1024);
    bool keyframe = false;
    if (!encoder.encode(scaled, output, &keyframe) || output.getSize() == 0)
        return {};
    return std::string(reinterpret_cast<char const*>(output.getBuffer()), output.getSize());
}

} // namespace dvr
