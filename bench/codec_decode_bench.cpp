// Timing of the camera's per-frame work on a 1080p H.264 clip: decoding every frame through the
// codec interface and measuring the motion grid against the previous picture, beside the ffmpeg tool
// decoding the same clip on one thread (ffmpeg -threads 1 -i clip.mp4 -f null -), measured in the
// same run. The clip is made at run time by the ffmpeg tool (libx264, no B-frames, as cameras send).
//
// Usage: bench_codec_decode [seconds of clip, default 10]   prints CPU milliseconds per frame (best of
// three rounds) for the tool and for our decoding with direct decoding off and on, each with and
// without the motion grid, and the ratio to the tool. Our figures include reading the clip's packets
// (libavformat), timed apart; the tool's include its start and its whole process.
#include "codecs/codec_ffmpeg.h"
#include "image/image.h"
#include "image/image_settings.h"
#include "image/motion_buffer.h"
#include "image/tests/picture_settings.h"
#include "objects/setting_set.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
}

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs the program with these arguments; the CPU seconds (user and system) of the child, or a
// negative value when it fails.
double runChild(std::vector<std::string> const& arguments)
{
    std::vector<char*> argv;
    for (std::string const& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The clip's video packets in Annex B form, as a camera stream delivers them.
std::vector<std::vector<unsigned char>> readPackets(std::string const& file)
{
    std::vector<std::vector<unsigned char>> packets;
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, file.c_str(), nullptr, nullptr) < 0)
        return packets;
    avformat_find_stream_info(input, nullptr);
    int const video = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVBSFContext* filter = nullptr;
    if (video >= 0 && av_bsf_alloc(av_bsf_get_by_name("h264_mp4toannexb"), &filter) == 0) {
        avcodec_parameters_copy(filter->par_in, input->streams[video]->codecpar);
        filter->time_base_in = input->streams[video]->time_base;
        if (av_bsf_init(filter) == 0) {
            AVPacket* packet = av_packet_alloc();
            while (av_read_frame(input, packet) >= 0) {
                if (packet->stream_index == video && av_bsf_send_packet(filter, packet) == 0)
                    while (av_bsf_receive_packet(filter, packet) == 0) {
                        packets.emplace_back(packet->data, packet->data + packet->size);
                        av_packet_unref(packet);
                    }
                av_packet_unref(packet);
            }
            av_packet_free(&packet);
        }
    }
    av_bsf_free(&filter);
    avformat_close_input(&input);
    return packets;
}

// CPU seconds of decoding every packet (and measuring motion against the previous picture); the
// number of pictures through pictures.
double decodeClip(std::vector<std::vector<unsigned char>> const& packets, bool motion, int& pictures)
{
    double const begin = processSeconds();
    dvrCodec_ffmpeg decoder(dvrCodec::DECODER, dvrCodec::H264);
    pictures = 0;
    if (!decoder.init(1920, 1080))
        return -1;
    dvrImage previous;
    for (std::vector<unsigned char> const& packet : packets) {
        dvrImage picture;
        if (!decoder.decode(packet.data(), unsigned(packet.size()), picture, dvrTime(), nullptr, nullptr))
            continue;
        ++pictures;
        if (motion && previous.isOk()) {
            CalcDiffArguments args{};
            args.decisens1 = 10;
            args.sens2 = 1;
            args.deciedge = 10;
            args.tol = 0;
            args.blockMaxDim = 100;
            dvrMotion grid;
            picture.compare(previous, nullptr, &grid, args);
        }
        previous = picture;
    }
    return processSeconds() - begin;
}

} // namespace

int main(int argc, char** argv)
{
    int const seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    std::filesystem::path const folder = std::filesystem::temp_directory_path() /
                                         ("vorelt_codec_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::string const clip = (folder / "clip.mp4").string();
    if (runChild({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25", "-t",
                  std::to_string(seconds), "-c:v", "libx264", "-preset", "fast", "-bf", "0", "-g", "50", "-b:v",
                  "6M", "-pix_fmt", "yuv420p", clip}) < 0) {
        std::fprintf(stderr, "cannot make the clip with ffmpeg (scripts/install-deps.sh installs it)\n");
        return 1;
    }
    // Reading the packets is timed apart and added to our figures, since the tool reads the file too.
    double reading = 0;
    std::vector<std::vector<unsigned char>> packets;
    for (int round = 0; round < 3; ++round) {
        double const begin = processSeconds();
        packets = readPackets(clip);
        double const spent = processSeconds() - begin;
        if (round == 0 || spent < reading)
            reading = spent;
    }

    double tool = 0;
    for (int round = 0; round < 3; ++round) {
        double const spent = runChild({"ffmpeg", "-v", "error", "-threads", "1", "-i", clip, "-f", "null", "-"});
        if (round == 0 || (spent >= 0 && spent < tool))
            tool = spent;
    }
    std::size_t const frames = packets.size();
    std::printf("1080p H.264 clip: %zu frames\n", frames);
    std::printf("%-44s %8.3f ms/frame\n", "ffmpeg -threads 1 -i clip.mp4 -f null -", tool * 1000 / double(frames));
    for (bool const direct : {false, true}) {
        dvr::Installed<dvr::ImageSettings, image_test::PictureSettings> const settings(direct);
        for (bool const motion : {false, true}) {
            double best = 0;
            int pictures = 0;
            for (int round = 0; round < 3; ++round) {
                double const spent = reading + decodeClip(packets, motion, pictures);
                if (round == 0 || spent < best)
                    best = spent;
            }
            std::string const name = std::string("decode") + (motion ? " + motion grid" : "") +
                                     (direct ? ", direct decoding" : ", copied frames");
            std::printf("%-44s %8.3f ms/frame  %.2f x ffmpeg  (%d pictures)\n", name.c_str(),
                        best * 1000 / double(frames), best / tool, pictures);
        }
    }
    std::filesystem::remove_all(folder);
    return 0;
}
