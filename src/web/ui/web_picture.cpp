// Scaling and compressing the pictures the web pages send.
#include "web/ui/web_picture.h"

#include "codecs/codec_jpeg.h"
#include "image/image.h"
#include "runtime/dynamic_buffer.h"

#include <turbojpeg.h>

#include <algorithm>
#include <optional>

namespace dvr {

WebPictureEncoder::WebPictureEncoder(int quality)
    : m_quality(std::clamp(quality, 0, 100)), m_turbo(tjInitCompress()), m_codec(std::make_unique<dvrCodec_jpeg>(1))
{
    m_codec->setQuality(m_quality);
}

WebPictureEncoder::~WebPictureEncoder()
{
    tjFree(m_output);
    if (m_turbo != nullptr)
        tjDestroy(static_cast<tjhandle>(m_turbo));
}

std::string WebPictureEncoder::encode(dvrImage const& picture, int width, int height)
{
    if (!picture.isOk() || width <= 0 || height <= 0)
        return {};
    dvrImage const scaled =
        picture.transform(unsigned(width), unsigned(height), true, std::nullopt, false, false, true);
    if (!scaled.isOk())
        return {};
    if (scaled.getPixelFormat() == YUV420P && m_turbo != nullptr) {
        std::string jpeg = compressPlanes(scaled);
        if (!jpeg.empty())
            return jpeg;
    }
    dvrDynamicBuffer<unsigned char> output(1024);
    bool keyframe = false;
    if (!m_codec->encode(scaled, output, &keyframe) || output.getSize() == 0)
        return {};
    return std::string(reinterpret_cast<char const*>(output.getBuffer()), output.getSize());
}

std::string WebPictureEncoder::compressPlanes(dvrImage const& picture)
{
    int const strides[3] = {picture.getLinesize(0), picture.getLinesize(1), picture.getLinesize(2)};
    unsigned char const* planes[3] = {picture.getPlane(0), picture.getPlane(1), picture.getPlane(2)};
    unsigned long const worst = tjBufSize(int(picture.getWidth()), int(picture.getHeight()), TJSAMP_420);
    if (worst == static_cast<unsigned long>(-1))
        return {};
    if (worst > m_outputCapacity) {
        tjFree(m_output);
        m_outputCapacity = 0;
        m_output = tjAlloc(int(worst));
        if (m_output == nullptr)
            return {};
        m_outputCapacity = worst;
    }
    unsigned char* out = m_output;
    unsigned long size = m_outputCapacity;
    if (tjCompressFromYUVPlanes(static_cast<tjhandle>(m_turbo), planes, int(picture.getWidth()), strides,
                                int(picture.getHeight()), TJSAMP_420, &out, &size, m_quality, TJFLAG_NOREALLOC) != 0)
        return {};
    return std::string(reinterpret_cast<char const*>(out), size);
}

} // namespace dvr
