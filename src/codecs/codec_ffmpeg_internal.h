// What the two halves of the libavcodec codec (coding and clip writing) share inside the area.
#pragma once

#include "codecs/codec_ffmpeg.h"
#include "runtime/dynamic_buffer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

#include <string>
#include <vector>

// The packets that came out of one encoder call, freed with the list.
struct dvrCodec_ffmpeg::Packets {
    Packets() = default;
    Packets(Packets const&) = delete;
    Packets& operator=(Packets const&) = delete;
    ~Packets()
    {
        for (AVPacket*& packet : list)
            av_packet_free(&packet);
    }
    std::vector<AVPacket*> list;
};

// One audio stream of a clip being written. Positions and counts are in samples at the stream's rate
// since the clip's start.
struct dvrCodec_ffmpeg::AudioStream {
    // Turns mono blocks (16-bit linear or G.711) into the stream's sample format, channels and rate,
    // keeping its buffers and its resampler while the parameters stay the same.
    struct Converter {
        Converter() = default;
        Converter(Converter const&) = delete;
        Converter& operator=(Converter const&) = delete;
        ~Converter() { swr_free(&resampler); }

        // The converted planes (one per output channel) and their sample count; null on failure.
        unsigned char const* const* convert(unsigned& outCount, unsigned char const* data, unsigned samples,
                                            int inputRate, audio::AudioClip::Encoding encoding, int outputRate,
                                            AVSampleFormat outputFormat, unsigned outputChannels);
        SwrContext* setInput(AVSampleFormat inFormat, int inRate, AVSampleFormat outFormat, int outRate,
                             unsigned outChannels);

        dvrDynamicBuffer<unsigned char> expanded;
        std::vector<dvrDynamicBuffer<unsigned char>> planeBuffers;
        std::vector<unsigned char const*> planes;
        SwrContext* resampler = nullptr;
        int inputRate = 0;
        int outputRate = 0;
        AVSampleFormat inputFormat = AV_SAMPLE_FMT_NONE;
        AVSampleFormat outputFormat = AV_SAMPLE_FMT_NONE;
        unsigned outputChannels = 0;
    };

    AudioStream() = default;
    AudioStream(AudioStream const&) = delete;
    AudioStream& operator=(AudioStream const&) = delete;
    ~AudioStream()
    {
        av_audio_fifo_free(queue);
        avcodec_free_context(&encoder);
    }

    AVStream* stream = nullptr;
    AVCodecContext* encoder = nullptr;
    std::int64_t position = 0;
    std::int64_t encodedSamples = 0;
    AVAudioFifo* queue = nullptr;
    Converter converter;
};

// libavutil's text for an error code.
std::string ffmpegErrorText(int code);
