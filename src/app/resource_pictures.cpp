// Decoding and encoding of resource pictures through FFmpeg (PNG) and libjpeg-turbo (JPEG).
#include "app/image.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}
#include <turbojpeg.h>

#include <climits>
#include <cstring>

namespace {

struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;

// The frame's pixels converted to RGBA; empty when the conversion is not possible.
std::vector<std::uint8_t> toRGBA(AVFrame const& frame)
{
    SwsContext* scaler =
        sws_getContext(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), frame.width, frame.height,
                       AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr, nullptr);
    if (scaler == nullptr)
        return {};
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(frame.width) * frame.height * 4);
    std::uint8_t* planes[4] = {pixels.data(), nullptr, nullptr, nullptr};
    int strides[4] = {frame.width * 4, 0, 0, 0};
    int const rows = sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, planes, strides);
    sws_freeContext(scaler);
    if (rows != frame.height)
        return {};
    return pixels;
}

} // namespace

dvrImage::dvrImage(int width, int height, std::vector<std::uint8_t> rgba)
{
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4)
        return;
    m_width = width;
    m_height = height;
    m_pixels = std::make_shared<std::vector<std::uint8_t> const>(std::move(rgba));
}

std::vector<std::uint8_t> const& dvrImage::rgba() const
{
    static std::vector<std::uint8_t> const none;
    return m_pixels ? *m_pixels : none;
}

dvrImage dvrImage::fromPNG(std::uint8_t const* data, std::size_t length)
{
    if (data == nullptr || length == 0 || length > INT_MAX)
        return {};
    AVCodec const* codec = avcodec_find_decoder(AV_CODEC_ID_PNG);
    if (codec == nullptr)
        return {};
    CodecContext context(avcodec_alloc_context3(codec));
    Packet packet(av_packet_alloc());
    Frame frame(av_frame_alloc());
    if (!context || !packet || !frame || avcodec_open2(context.get(), codec, nullptr) < 0)
        return {};
    // The decoder may read past the end of its input: it gets a padded copy.
    std::vector<std::uint8_t> padded(length + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    std::memcpy(padded.data(), data, length);
    packet->data = padded.data();
    packet->size = static_cast<int>(length);
    if (avcodec_send_packet(context.get(), packet.get()) < 0)
        return {};
    avcodec_send_packet(context.get(), nullptr);
    if (avcodec_receive_frame(context.get(), frame.get()) < 0)
        return {};
    std::vector<std::uint8_t> pixels = toRGBA(*frame);
    if (pixels.empty())
        return {};
    return dvrImage(frame->width, frame->height, std::move(pixels));
}

dvrImage dvrImage::fromJPEG(std::uint8_t const* data, std::size_t length)
{
    if (data == nullptr || length == 0 || length > ULONG_MAX)
        return {};
    tjhandle decoder = tjInitDecompress();
    if (decoder == nullptr)
        return {};
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourSpace = 0;
    dvrImage result;
    if (tjDecompressHeader3(decoder, data, static_cast<unsigned long>(length), &width, &height, &subsampling,
                            &colourSpace) == 0 &&
        width > 0 && height > 0) {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
        if (tjDecompress2(decoder, data, static_cast<unsigned long>(length), pixels.data(), width, width * 4, height,
                          TJPF_RGBA, 0) == 0)
            result = dvrImage(width, height, std::move(pixels));
    }
    tjDestroy(decoder);
    return result;
}

dvrImage dvrImage::crop(int x, int y, int width, int height) const
{
    if (!isOk() || x < 0 || y < 0 || width <= 0 || height <= 0 || x > m_width - width || y > m_height - height)
        return {};
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (int row = 0; row < height; ++row) {
        std::uint8_t const* from = m_pixels->data() + (static_cast<std::size_t>(y + row) * m_width + x) * 4;
        std::memcpy(pixels.data() + static_cast<std::size_t>(row) * width * 4, from,
                    static_cast<std::size_t>(width) * 4);
    }
    return dvrImage(width, height, std::move(pixels));
}

bool dvrImage::encodePNG(std::vector<std::uint8_t>& output) const
{
    if (!isOk())
        return false;
    AVCodec const* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
    if (codec == nullptr)
        return false;
    CodecContext context(avcodec_alloc_context3(codec));
    Packet packet(av_packet_alloc());
    Frame frame(av_frame_alloc());
    if (!context || !packet || !frame)
        return false;
    context->width = m_width;
    context->height = m_height;
    context->pix_fmt = AV_PIX_FMT_RGBA;
    context->time_base = AVRational{1, 25};
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return false;
    frame->width = m_width;
    frame->height = m_height;
    frame->format = AV_PIX_FMT_RGBA;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return false;
    for (int row = 0; row < m_height; ++row)
        std::memcpy(frame->data[0] + static_cast<std::ptrdiff_t>(row) * frame->linesize[0],
                    m_pixels->data() + static_cast<std::size_t>(row) * m_width * 4,
                    static_cast<std::size_t>(m_width) * 4);
    if (avcodec_send_frame(context.get(), frame.get()) < 0 || avcodec_receive_packet(context.get(), packet.get()) < 0)
        return false;
    output.assign(packet->data, packet->data + packet->size);
    return true;
}
