// JPEG reading through libjpeg-turbo and PNG writing through FFmpeg, for the built-in resources.
#include "app/resource_pictures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}
#include <turbojpeg.h>

#include <climits>
#include <cstring>
#include <memory>

namespace dvr {

namespace {

// Decodes JPEG bytes into a picture of four bytes per pixel with TurboJPEG, and writes a picture
// as PNG with an FFmpeg encoder. The two functions share no state; each call makes its own decoder
// or encoder. The deleters release the FFmpeg objects on every return of the encoding function,
// while the TurboJPEG handle is freed by hand on the one path that follows its creation.
struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

} // namespace

dvrImage decodeJPEG(std::uint8_t const* data, std::size_t length)
{
    // TurboJPEG takes the length as unsigned long, which is 32 bits on some platforms; a longer
    // input would be cut by the casts below.
    if (data == nullptr || length == 0 || length > ULONG_MAX)
        return dvrImage();
    tjhandle decoder = tjInitDecompress();
    if (decoder == nullptr)
        return dvrImage();
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourSpace = 0;
    dvrImage result;
    if (tjDecompressHeader3(decoder, data, static_cast<unsigned long>(length), &width, &height, &subsampling,
                            &colourSpace) == 0 &&
        width > 0 && height > 0) {
        dvrImage picture(static_cast<unsigned>(width), static_cast<unsigned>(height), RGB32, std::nullopt, 1);
        // The row stride is passed explicitly because it may exceed width * 4. The result is
        // assigned only after a complete decode, so a failure returns the default picture and not
        // a half-filled one.
        if (picture.isOk() &&
            tjDecompress2(decoder, data, static_cast<unsigned long>(length),
                          const_cast<std::uint8_t*>(picture.getPlane(0)), width, picture.getLinesize(0), height,
                          TJPF_RGBA, 0) == 0)
            result = picture;
    }
    tjDestroy(decoder);
    return result;
}

bool encodePNG(dvrImage const& picture, std::vector<std::uint8_t>& output)
{
    dvrImage const rgba = picture.convert(RGB32);
    if (!rgba.isOk())
        return false;
    AVCodec const* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
    if (codec == nullptr)
        return false;
    std::unique_ptr<AVCodecContext, CodecContextDeleter> context(avcodec_alloc_context3(codec));
    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    if (!context || !packet || !frame)
        return false;
    int const width = static_cast<int>(rgba.getWidth());
    int const height = static_cast<int>(rgba.getHeight());
    context->width = width;
    context->height = height;
    context->pix_fmt = AV_PIX_FMT_RGBA;
    // FFmpeg refuses to open a video encoder without a time base; a single still has no timing, so
    // the rate has no meaning here.
    context->time_base = AVRational{1, 25};
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return false;
    frame->width = width;
    frame->height = height;
    frame->format = AV_PIX_FMT_RGBA;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return false;
    // Each side has its own stride, as FFmpeg may pad rows for alignment. A picture 10 pixels wide
    // copies 40 bytes per row, whatever the two strides are; one copy of the whole block would
    // skew the rows.
    for (int row = 0; row < height; ++row)
        std::memcpy(frame->data[0] + static_cast<std::ptrdiff_t>(row) * frame->linesize[0],
                    rgba.getPlane(0) + static_cast<std::ptrdiff_t>(row) * rgba.getLinesize(0),
                    static_cast<std::size_t>(width) * 4);
    // PNG compresses every frame on its own, so one frame sent yields its one packet without
    // draining the encoder.
    if (avcodec_send_frame(context.get(), frame.get()) < 0 || avcodec_receive_packet(context.get(), packet.get()) < 0)
        return false;
    // The bytes are copied because the packet is freed on return. Nothing before this touches
    // output, so a failed call leaves it as it was.
    output.assign(packet->data, packet->data + packet->size);
    return true;
}

} // namespace dvr
