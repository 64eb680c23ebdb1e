// Writing clip files: one MPEG-4 video stream and Vorbis audio streams, into a file or to observers.
#include "codecs/codec_ffmpeg.h"

#include "audio/companding.h"
#include "codecs/codec_ffmpeg_internal.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
}

#include <climits>

namespace {

int const kCustomOutputBufferSize = 10000;

int onWritePacket(void* opaque, std::uint8_t* data, int size)
{
    if (opaque != nullptr) {
        dvrCodec_ffmpeg::MuxedPacket packet(data, size);
        static_cast<dvrCodec_ffmpeg*>(opaque)->notify(DVR_NOTIFY_CHANGED, &packet);
    }
    return size;
}

// Adds and opens one audio stream with its own encoder context; null when either fails.
AVStream* addAudioStream(AVFormatContext* output, int id, AVCodecID codecId, int sampleRate,
                         AVCodecContext*& encoder)
{
    AVCodec const* codec = avcodec_find_encoder(codecId);
    if (codec == nullptr || sampleRate <= 0)
        return nullptr;
    AVStream* stream = avformat_new_stream(output, nullptr);
    encoder = avcodec_alloc_context3(codec);
    if (stream == nullptr || encoder == nullptr)
        return nullptr;
    stream->id = id;
    encoder->sample_rate = sampleRate;
    encoder->time_base = AVRational{1, sampleRate};
    if (codecId == AV_CODEC_ID_VORBIS) {
        av_channel_layout_default(&encoder->ch_layout, 2);
        encoder->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
        encoder->bit_rate = 96000;
        encoder->sample_fmt = codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    } else {
        av_channel_layout_default(&encoder->ch_layout, 1);
        encoder->sample_fmt = AV_SAMPLE_FMT_S16;
    }
    if ((output->oformat->flags & AVFMT_GLOBALHEADER) != 0)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(encoder, codec, nullptr) < 0 || avcodec_parameters_from_context(stream->codecpar, encoder) < 0)
        return nullptr;
    stream->time_base = encoder->time_base;
    return stream;
}

} // namespace

std::string dvrCodec_ffmpeg::getName(FileFormat format)
{
    switch (format) {
    case MP4:
        return "mp4";
    case AVI:
        return "avi";
    case MOV:
        return "mov";
    case MATROSKA:
        return "matroska";
    case WEBM:
        return "webm";
    case OGG:
        return "ogg";
    default:
        return "";
    }
}

bool dvrCodec_ffmpeg::initMuxing(FileFormat format, math::Size_template<int>& size, int audioStreams, int sampleRate,
                                 std::string const& fileName)
{
    m_error.clear();
    if (m_codecId != AV_CODEC_ID_MPEG4 || m_output != nullptr)
        return false;
    AVIOContext* io = nullptr;
    AVFormatContext* output = nullptr;
    if (!fileName.empty()) {
        // Plain files only: a name is never taken as an address of another protocol.
        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        int const opened = avio_open2(&io, fileName.c_str(), AVIO_FLAG_WRITE, nullptr, &options);
        av_dict_free(&options);
        if (opened < 0) {
            m_error = "Failed to open output file.";
            return false;
        }
        if (format == AUTO_FILEFORMAT) {
            avformat_alloc_output_context2(&output, nullptr, nullptr, fileName.c_str());
            if (output == nullptr)
                avformat_alloc_output_context2(&output, nullptr, getName(s_defaultFileFormat).c_str(), nullptr);
        } else if (!getName(format).empty()) {
            avformat_alloc_output_context2(&output, nullptr, getName(format).c_str(), nullptr);
        }
    } else {
        if (format == AUTO_FILEFORMAT) {
            m_error = "Failed to use AUTO_FILEFORMAT.";
            return false;
        }
        auto* buffer = static_cast<unsigned char*>(av_malloc(kCustomOutputBufferSize));
        io = buffer != nullptr
                 ? avio_alloc_context(buffer, kCustomOutputBufferSize, 1, this, nullptr, onWritePacket, nullptr)
                 : nullptr;
        if (io == nullptr) {
            av_free(buffer);
            m_error = "Failed to alloc context.";
            return false;
        }
        m_customOutput = true;
        if (!getName(format).empty())
            avformat_alloc_output_context2(&output, nullptr, getName(format).c_str(), nullptr);
    }
    if (output == nullptr) {
        if (m_customOutput) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        } else {
            avio_closep(&io);
        }
        m_customOutput = false;
        m_error = "Failed to set output format.";
        return false;
    }
    output->pb = io;
    output->protocol_whitelist = av_strdup("file");
    m_output = output;
    freeContexts();

    AVCodec const* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    int const frameRate = getFrameRate() > 0 ? getFrameRate() : 25;
    m_videoStream = codec != nullptr ? avformat_new_stream(output, nullptr) : nullptr;
    m_encoder = codec != nullptr ? avcodec_alloc_context3(codec) : nullptr;
    if (m_videoStream == nullptr || m_encoder == nullptr) {
        cleanMuxing();
        return false;
    }
    m_encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    m_encoder->flags |= AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_4MV;
    if ((output->oformat->flags & AVFMT_GLOBALHEADER) != 0)
        m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    m_encoder->width = size.GetWidth();
    m_encoder->height = size.GetHeight();
    m_encoder->time_base = AVRational{1, frameRate};
    m_encoder->framerate = AVRational{frameRate, 1};
    m_encoder->thread_count = 6;
    m_encoder->profile = FF_PROFILE_MPEG4_ADVANCED_SIMPLE;
    m_encoder->mb_decision = FF_MB_DECISION_RD;
    m_encoder->trellis = 2;
    av_opt_set_int(m_encoder->priv_data, "mv0_threshold", 2, 0);
    m_encoder->me_subpel_quality = 2;
    m_encoder->gop_size = 300;
    m_videoStream->time_base = m_encoder->time_base;
    if (avcodec_open2(m_encoder, codec, nullptr) < 0 ||
        avcodec_parameters_from_context(m_videoStream->codecpar, m_encoder) < 0) {
        cleanMuxing();
        return false;
    }
    for (int i = 0; i < audioStreams; ++i) {
        auto stream = std::make_shared<AudioStream>();
        stream->stream = addAudioStream(output, i + 1, AV_CODEC_ID_VORBIS, sampleRate, stream->encoder);
        if (stream->stream != nullptr)
            stream->queue = av_audio_fifo_alloc(stream->encoder->sample_fmt, stream->encoder->ch_layout.nb_channels, 1);
        if (stream->stream == nullptr || stream->queue == nullptr) {
            cleanMuxing();
            m_error = "Failed to add audio streams.";
            return false;
        }
        m_audioStreams.push_back(stream);
    }
    av_dict_set(&output->metadata, "comment", "Vorelt", 0);
    int const written = avformat_write_header(output, nullptr);
    if (written < 0) {
        cleanMuxing();
        m_error = "Failed to write headers: " + ffmpegErrorText(written);
        return false;
    }
    return true;
}

void dvrCodec_ffmpeg::cleanMuxing()
{
    if (m_output == nullptr)
        return;
    m_audioStreams.clear();
    if (m_customOutput) {
        if (m_output->pb != nullptr)
            av_freep(&m_output->pb->buffer);
        avio_context_free(&m_output->pb);
    } else {
        avio_closep(&m_output->pb);
    }
    m_customOutput = false;
    avformat_free_context(m_output);
    m_output = nullptr;
    m_videoStream = nullptr;
    avcodec_free_context(&m_encoder);
    m_muxedFrames = 0;
    m_writeFailed = false;
}

int dvrCodec_ffmpeg::writeVideoPackets(Packets& packets)
{
    int bytes = 0;
    for (AVPacket* packet : packets.list) {
        bytes += packet->size;
        packet->stream_index = m_videoStream->index;
        // Every picture lasts one frame: without a duration the container's edit list ends at the
        // last picture's start, and players drop that picture.
        if (packet->duration == 0)
            packet->duration = 1;
        av_packet_rescale_ts(packet, m_encoder->time_base, m_videoStream->time_base);
        if (av_interleaved_write_frame(m_output, packet) < 0)
            m_writeFailed = true;
    }
    return m_writeFailed ? -1 : bytes;
}

int dvrCodec_ffmpeg::mux(dvrImage const& picture)
{
    if (m_output == nullptr)
        return -1;
    Packets packets;
    if (!encodePicture(picture, true, packets))
        return -1;
    return writeVideoPackets(packets);
}

bool dvrCodec_ffmpeg::writeAudioPackets(AudioStream& stream, Packets& packets)
{
    for (AVPacket* packet : packets.list) {
        // Packets without a time stamp cannot be placed on the clip's time line.
        if (packet->pts == AV_NOPTS_VALUE || packet->pts < 0)
            continue;
        packet->stream_index = stream.stream->index;
        av_packet_rescale_ts(packet, stream.encoder->time_base, stream.stream->time_base);
        if (av_interleaved_write_frame(m_output, packet) < 0)
            m_writeFailed = true;
    }
    return !m_writeFailed;
}

// One frame of samples: from the queue (completed with silence when it holds fewer), or all silence.
// Stamped with the encoded-sample count, which then grows by the frame's length.
bool dvrCodec_ffmpeg::encodeAudioFrame(AudioStream& stream, int samples, bool silence)
{
    AVCodecContext* const encoder = stream.encoder;
    int const frameSize = encoder->frame_size > 0 ? encoder->frame_size : samples;
    AVFrame* frame = av_frame_alloc();
    if (frame == nullptr)
        return false;
    frame->nb_samples = frameSize;
    frame->format = encoder->sample_fmt;
    frame->sample_rate = encoder->sample_rate;
    bool ok = av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout) >= 0 &&
              av_frame_get_buffer(frame, 0) >= 0;
    if (ok) {
        av_samples_set_silence(frame->extended_data, 0, frameSize, encoder->ch_layout.nb_channels,
                               encoder->sample_fmt);
        if (!silence)
            ok = av_audio_fifo_read(stream.queue, reinterpret_cast<void**>(frame->extended_data), samples) == samples;
    }
    Packets packets;
    if (ok) {
        frame->pts = stream.encodedSamples;
        stream.encodedSamples += frameSize;
        ok = sendFrame(encoder, frame, packets) && writeAudioPackets(stream, packets);
    }
    av_frame_free(&frame);
    return ok;
}

bool dvrCodec_ffmpeg::encodeAudioFrames(AudioStream& stream, bool flush)
{
    int const frameSize = stream.encoder->frame_size > 0 ? stream.encoder->frame_size : 1024;
    while (av_audio_fifo_size(stream.queue) >= frameSize)
        if (!encodeAudioFrame(stream, frameSize, false))
            return false;
    if (!flush)
        return true;
    // The last partial frame is kept, completed with silence and placed on the time line.
    int const rest = av_audio_fifo_size(stream.queue);
    if (rest > 0 && !encodeAudioFrame(stream, rest, false))
        return false;
    std::int64_t const videoLength =
        av_rescale_q(m_muxedFrames, m_encoder != nullptr ? m_encoder->time_base : AVRational{1, getFrameRate()},
                     stream.encoder->time_base);
    while (stream.encodedSamples < videoLength)
        if (!encodeAudioFrame(stream, frameSize, true))
            return false;
    Packets packets;
    return sendFrame(stream.encoder, nullptr, packets) && writeAudioPackets(stream, packets);
}

bool dvrCodec_ffmpeg::mux(unsigned char const* data, unsigned length, int sampleRate,
                          audio::AudioClip::Encoding encoding, std::optional<long long> position, int stream)
{
    if (m_output == nullptr || stream < 0 || std::size_t(stream) >= m_audioStreams.size())
        return false;
    AudioStream& target = *m_audioStreams[std::size_t(stream)];
    if (data == nullptr)
        return encodeAudioFrames(target, true);
    unsigned const resolution = audio::AudioClip::getResolution(encoding);
    if (resolution == 0 || sampleRate <= 0)
        return false;
    AVCodecContext* const encoder = target.encoder;
    unsigned const channels = unsigned(encoder->ch_layout.nb_channels);
    unsigned converted = 0;
    unsigned char const* const* planes =
        target.converter.convert(converted, data, length / resolution, sampleRate, encoding, encoder->sample_rate,
                                 encoder->sample_fmt, channels);
    if (planes == nullptr)
        return false;
    std::int64_t const blockPosition =
        position ? av_rescale(*position, encoder->sample_rate, sampleRate) : target.position;
    if (blockPosition > target.position) {
        // A hole is filled with silence, frame by frame, but only up to a bound.
        std::int64_t gap = blockPosition - target.position;
        if (gap > std::int64_t(kMaxAudioGapSeconds) * encoder->sample_rate)
            return false;
        int const frameSize = encoder->frame_size > 0 ? encoder->frame_size : 1024;
        std::vector<std::uint8_t*> silence(channels);
        std::vector<std::vector<std::uint8_t>> silenceBuffers(channels);
        int const bytes = av_samples_get_buffer_size(nullptr, 1, frameSize, encoder->sample_fmt, 1);
        if (bytes <= 0)
            return false;
        for (unsigned c = 0; c < channels; ++c) {
            silenceBuffers[c].resize(std::size_t(bytes) * (av_sample_fmt_is_planar(encoder->sample_fmt) ? 1 : channels));
            silence[c] = silenceBuffers[c].data();
        }
        av_samples_set_silence(silence.data(), 0, frameSize, int(channels), encoder->sample_fmt);
        while (gap > 0) {
            int const piece = int(std::min<std::int64_t>(gap, frameSize));
            if (av_audio_fifo_write(target.queue, reinterpret_cast<void**>(silence.data()), piece) != piece ||
                !encodeAudioFrames(target, false))
                return false;
            gap -= piece;
        }
        target.position = blockPosition;
    }
    std::int64_t const skip = target.position - blockPosition;
    if (skip >= std::int64_t(converted))
        return false;
    std::vector<void*> rest(channels);
    int const bytesPerSample = av_get_bytes_per_sample(encoder->sample_fmt);
    bool const planar = av_sample_fmt_is_planar(encoder->sample_fmt) != 0;
    for (unsigned c = 0; c < channels; ++c)
        rest[c] = const_cast<unsigned char*>(planes[planar ? c : 0]) + skip * bytesPerSample * (planar ? 1 : channels);
    int const count = int(converted - skip);
    if (av_audio_fifo_write(target.queue, rest.data(), count) != count)
        return false;
    target.position = blockPosition + converted;
    return encodeAudioFrames(target, false);
}

bool dvrCodec_ffmpeg::finishMuxing(bool writeTrailer)
{
    if (m_output == nullptr)
        return false;
    Packets packets;
    sendFrame(m_encoder, nullptr, packets);
    writeVideoPackets(packets);
    for (std::size_t i = 0; i < m_audioStreams.size(); ++i)
        mux(nullptr, 0, 0, audio::AudioClip::Encoding::PCM6, std::nullopt, int(i));
    if (writeTrailer && av_write_trailer(m_output) < 0)
        m_writeFailed = true;
    // Bytes still buffered reach the file only now: a full disk may show here first.
    if (m_output->pb != nullptr && !m_customOutput) {
        avio_flush(m_output->pb);
        if (m_output->pb->error < 0)
            m_writeFailed = true;
    }
    bool const written = !m_writeFailed;
    cleanMuxing();
    return written;
}

unsigned char const* const* dvrCodec_ffmpeg::AudioStream::Converter::convert(
    unsigned& outCount, unsigned char const* data, unsigned samples, int inRate, audio::AudioClip::Encoding encoding,
    int outRate, AVSampleFormat outFormat, unsigned outChannels)
{
    unsigned char const* input = data;
    if (encoding == audio::AudioClip::Encoding::MLAW || encoding == audio::AudioClip::Encoding::ALAW) {
        expanded.setSize(samples * 2);
        auto* linear = reinterpret_cast<std::int16_t*>(expanded.getBuffer());
        for (unsigned i = 0; i < samples; ++i)
            linear[i] = encoding == audio::AudioClip::Encoding::MLAW ? audio::MuLaw_Decode(data[i])
                                                                       : audio::ALaw_Decode(data[i]);
        input = expanded.getBuffer();
    }
    planes.assign(1, input);
    if (outChannels < 2 && outFormat == AV_SAMPLE_FMT_S16 && inRate == outRate) {
        outCount = samples;
        return planes.data();
    }
    if (setInput(AV_SAMPLE_FMT_S16, inRate, outFormat, outRate, outChannels) == nullptr)
        return nullptr;
    std::uint64_t const expected = (std::uint64_t(samples) * unsigned(outRate) + unsigned(inRate) - 1) / unsigned(inRate) +
                                   std::uint64_t(swr_get_delay(resampler, outRate));
    if (expected > INT_MAX / 16)
        return nullptr;
    bool const planar = av_sample_fmt_is_planar(outFormat) != 0;
    unsigned const buffers = planar ? outChannels : 1;
    int const size = av_samples_get_buffer_size(nullptr, planar ? 1 : int(outChannels), int(expected), outFormat, 1);
    if (size <= 0)
        return nullptr;
    planeBuffers.resize(buffers);
    std::vector<std::uint8_t*> out(buffers);
    for (unsigned c = 0; c < buffers; ++c) {
        planeBuffers[c].setSize(unsigned(size));
        out[c] = planeBuffers[c].getBuffer();
    }
    std::uint8_t const* in[1] = {input};
    int const produced = swr_convert(resampler, out.data(), int(expected), in, int(samples));
    if (produced < 0)
        return nullptr;
    outCount = unsigned(produced);
    planes.assign(out.begin(), out.end());
    return planes.data();
}

SwrContext* dvrCodec_ffmpeg::AudioStream::Converter::setInput(AVSampleFormat inFormat, int inRate,
                                                              AVSampleFormat outFormat, int outRate,
                                                              unsigned outChannels)
{
    if (resampler != nullptr && inFormat == inputFormat && inRate == inputRate && outFormat == outputFormat &&
        outRate == outputRate && outChannels == outputChannels)
        return resampler;
    swr_free(&resampler);
    inputFormat = inFormat;
    inputRate = inRate;
    outputFormat = outFormat;
    outputRate = outRate;
    outputChannels = outChannels;
    AVChannelLayout inLayout{};
    AVChannelLayout outLayout{};
    av_channel_layout_default(&inLayout, 1);
    av_channel_layout_default(&outLayout, int(outChannels));
    if (swr_alloc_set_opts2(&resampler, &outLayout, outFormat, outRate, &inLayout, inFormat, inRate, 0, nullptr) < 0 ||
        swr_init(resampler) < 0)
        swr_free(&resampler);
    return resampler;
}
