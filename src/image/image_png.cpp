// Pictures read from PNG data and PNG files.
//
// FIXME: decodes with libavcodec's PNG decoder directly until the codec interface exists; it then
// goes through a PNG decoder made by that interface.
#include "image/image.h"
#include "image/internal_image_buffer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <wx/file.h>
#include <wx/string.h>

#include <climits>
#include <cstring>
#include <memory>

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

// The decoded frame as a picture: copied in its own layout when the picture type has it, otherwise
// converted to RGB32 by libswscale, never taken as another layout. Empty when neither works.
dvrImage pictureOf(AVFrame const& frame)
{
    if (frame.width <= 0 || frame.height <= 0)
        return dvrImage();
    unsigned const width = static_cast<unsigned>(frame.width);
    unsigned const height = static_cast<unsigned>(frame.height);
    std::optional<dvr::PixelFormat> const format = dvr::fromFfmpegFormat(frame.format);
    if (format) {
        dvrImage result(width, height, *format, std::nullopt, 32);
        if (!result.isOk())
            return dvrImage();
        for (unsigned plane = 0; plane < 4; ++plane) {
            if (result.getPlane(plane) == nullptr || frame.data[plane] == nullptr)
                continue;
            int const rowBytes = dvr::getLineSize(*format, frame.width, plane);
            for (int row = 0; row < result.getPlaneHeight(plane); ++row)
                std::memcpy(const_cast<std::uint8_t*>(result.getPlane(plane)) +
                                static_cast<std::ptrdiff_t>(row) * result.getLinesize(plane),
                            frame.data[plane] + static_cast<std::ptrdiff_t>(row) * frame.linesize[plane],
                            static_cast<std::size_t>(rowBytes));
        }
        return result;
    }
    SwsContext* converter =
        sws_getContext(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), frame.width, frame.height,
                       AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr, nullptr);
    if (converter == nullptr)
        return dvrImage();
    dvrImage result(width, height, dvr::RGB32, std::nullopt, 32);
    std::uint8_t* planes[4] = {const_cast<std::uint8_t*>(result.getPlane(0)), nullptr, nullptr, nullptr};
    int const linesizes[4] = {result.getLinesize(0), 0, 0, 0};
    int const rows = result.isOk() ? sws_scale(converter, frame.data, frame.linesize, 0, frame.height, planes,
                                               linesizes)
                                   : 0;
    sws_freeContext(converter);
    return rows == frame.height ? result : dvrImage();
}

} // namespace

dvrImage dvrImage::fromPNG(std::vector<unsigned char> const& bytes)
{
    if (bytes.empty() || bytes.size() > INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE)
        return dvrImage();
    AVCodec const* codec = avcodec_find_decoder(AV_CODEC_ID_PNG);
    if (codec == nullptr)
        return dvrImage();
    std::unique_ptr<AVCodecContext, CodecContextDeleter> context(avcodec_alloc_context3(codec));
    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    if (!context || !packet || !frame)
        return dvrImage();
    context->thread_count = 1;
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return dvrImage();
    // The decoder may read past the end of its input: it gets a padded copy.
    std::vector<std::uint8_t> padded(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    std::memcpy(padded.data(), bytes.data(), bytes.size());
    packet->data = padded.data();
    packet->size = static_cast<int>(bytes.size());
    if (avcodec_send_packet(context.get(), packet.get()) < 0)
        return dvrImage();
    avcodec_send_packet(context.get(), nullptr);
    if (avcodec_receive_frame(context.get(), frame.get()) < 0)
        return dvrImage();
    return pictureOf(*frame);
}

dvrImage::dvrImage(wxString const& fileName)
{
    wxFile file;
    if (!wxFile::Exists(fileName) || !file.Open(fileName, wxFile::read))
        return;
    wxFileOffset const length = file.Length();
    if (length <= 0 || length > INT_MAX)
        return;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(length));
    if (file.Read(bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        return;
    *this = fromPNG(bytes);
}
