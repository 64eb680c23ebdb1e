// Helpers of the codec tests.
#include "codec_fixture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

// Makes RGB24 gradient pictures, measures how far two pictures differ, compresses a run of
// gradients with a libavcodec encoder, and runs an external program to collect its output.
// encodeFrames draws its input from gradient with the frame index as shift, so a decoded frame i
// can be compared by meanDifference with gradient(width, height, i). The functions share no state.
// environ has to be declared by the program itself under POSIX; runProgram passes it on so that
// the child gets this process's environment.
extern char** environ;

namespace codec_test {

dvrImage gradient(unsigned width, unsigned height, unsigned shift)
{
    dvrImage picture(width, height, dvr::RGB24, std::nullopt, 1);
    auto* pixels = const_cast<std::uint8_t*>(picture.getPlane(0));
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            // Rows are reached through the line size rather than width * 3, so padding at the end
            // of a row does no harm.
            std::uint8_t* p = pixels + y * unsigned(picture.getLinesize(0)) + x * 3;
            // Red wraps at 256 once shift is added: at width 320 and shift 3 the last column gives
            // 319 * 255 / 319 + 3 = 258, stored as 2. A side of one pixel divides by 1 instead of
            // 0.
            p[0] = std::uint8_t((x * 255 / (width > 1 ? width - 1 : 1) + shift) % 256);
            p[1] = std::uint8_t(y * 255 / (height > 1 ? height - 1 : 1));
            p[2] = std::uint8_t(128);
        }
    return picture;
}

double meanDifference(dvrImage const& first, dvrImage const& second)
{
    // The mean of byte differences cannot exceed 255, so 1e9 fails every plausible "less than"
    // check.
    if (!first.isOk() || !second.isOk() || first.getWidth() != second.getWidth() ||
        first.getHeight() != second.getHeight())
        return 1e9;
    dvrImage const a = first.convert(dvr::RGB24);
    dvrImage const b = second.convert(dvr::RGB24);
    double total = 0;
    for (unsigned y = 0; y < a.getHeight(); ++y)
        for (unsigned i = 0; i < a.getWidth() * 3; ++i)
            total += std::abs(int(a.getPlane(0)[y * unsigned(a.getLinesize(0)) + i]) -
                              int(b.getPlane(0)[y * unsigned(b.getLinesize(0)) + i]));
    return total / (double(a.getWidth()) * a.getHeight() * 3);
}

std::vector<std::vector<unsigned char>> encodeFrames(std::string const& encoderName, char const* pixelFormat,
                                                     unsigned width, unsigned height, int count,
                                                     std::vector<unsigned char>* streamHeader)
{
    std::vector<std::vector<unsigned char>> frames;
    AVCodec const* codec = avcodec_find_encoder_by_name(encoderName.c_str());
    if (codec == nullptr)
        return frames;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVPixelFormat const format = av_get_pix_fmt(pixelFormat);
    context->width = int(width);
    context->height = int(height);
    context->pix_fmt = format;
    context->time_base = AVRational{1, 25};
    context->framerate = AVRational{25, 1};
    context->gop_size = 10;
    // Without B-frames the packets leave in picture order, which keeps entry i matched to shift i.
    context->max_b_frames = 0;
    context->bit_rate = 2000000;
    context->thread_count = 1;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    SwsContext* scaler = sws_getContext(int(width), int(height), AV_PIX_FMT_RGB24, int(width), int(height), format,
                                        SWS_POINT, nullptr, nullptr, nullptr);
    if (avcodec_open2(context, codec, nullptr) >= 0 && scaler != nullptr) {
        // Extradata is read after avcodec_open2 because opening the encoder is what fills it.
        if (streamHeader != nullptr && context->extradata != nullptr)
            streamHeader->assign(context->extradata, context->extradata + context->extradata_size);
        // One pass more than count: with count 3, passes 0 to 2 send pictures and pass 3 sends a
        // null frame, which makes the encoder hand out what it still holds.
        for (int i = 0; i <= count; ++i) {
            int sent = 0;
            if (i < count) {
                // av_frame_get_buffer needs these three fields, and av_frame_unref below resets
                // them, so they are set again for each picture.
                frame->format = format;
                frame->width = int(width);
                frame->height = int(height);
                av_frame_get_buffer(frame, 0);
                dvrImage const picture = gradient(width, height, unsigned(i));
                std::uint8_t const* planes[1] = {picture.getPlane(0)};
                int const linesizes[1] = {picture.getLinesize(0)};
                sws_scale(scaler, planes, linesizes, 0, int(height), frame->data, frame->linesize);
                frame->pts = i;
                sent = avcodec_send_frame(context, frame);
                av_frame_unref(frame);
            } else {
                sent = avcodec_send_frame(context, nullptr);
            }
            while (sent >= 0 && avcodec_receive_packet(context, packet) == 0) {
                frames.emplace_back(packet->data, packet->data + packet->size);
                av_packet_unref(packet);
            }
        }
    }
    sws_freeContext(scaler);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return frames;
}

std::optional<std::string> runProgram(std::vector<std::string> const& arguments)
{
    if (arguments.empty())
        return std::nullopt;
    int output[2];
    if (pipe(output) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate must be made before the child closes the pipe's own descriptors.
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    posix_spawn_file_actions_addclose(&actions, output[1]);
    std::vector<char*> argv;
    for (std::string const& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    int const spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Unless the parent gives up its write end, the read loop never sees the end of the output.
    close(output[1]);
    std::string text;
    char chunk[4096];
    ssize_t got = 0;
    // Reading to the end comes before waitpid; a child blocked on a full pipe would otherwise
    // never exit.
    while (spawned == 0 && (got = read(output[0], chunk, sizeof chunk)) > 0)
        text.append(chunk, std::size_t(got));
    close(output[0]);
    int status = 0;
    // The spawn result is tested first, so waitpid runs only when there is a child. Death by a
    // signal counts as failure too, and the text read so far is dropped.
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return text;
}

} // namespace codec_test
