// dvrCodec_ffmpeg: decoding and encoding through libavcodec, and the writing of clip files.
#pragma once

#include "codecs/codec.h"
#include "runtime/notifier.h"

#include <cstdint>
#include <memory>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

// The codec of every type but the libjpeg MJPG: decodes all of them and encodes MPEG4, HYUV, VP8 and
// PNG. The same object writes clip files (codec_ffmpeg_muxing.cpp): one MPEG-4 video stream and any
// number of audio streams, to a file or, without a file name, to its observers in notifications of
// kind DVR_NOTIFY_CHANGED carrying a MuxedPacket.
//
// Owned by its caller and used by one thread at a time; observers are called on that thread.
// Decoding runs on one thread inside libavcodec (thread_count 1). Frame rate in frames per second,
// bit rates in bits per second.
class dvrCodec_ffmpeg : public dvrCodec, public dvrNotifier {
public:
    // The bytes the container wrote, valid only during the notification.
    class MuxedPacket : public dvrNotifyData {
    public:
        MuxedPacket(unsigned char const* bytes, std::int32_t size) : data(bytes), length(size) {}
        unsigned char const* data;
        std::int32_t length;
    };

    // Pictures larger than this on either side are refused by the decoder, with a log line.
    static constexpr int kMaxDimension = 16384;
    // The longest hole in an audio stream that muxing fills with silence, in seconds; a block that
    // would need more is refused.
    static constexpr int kMaxAudioGapSeconds = 3600;

    dvrCodec_ffmpeg(long role, Type type);
    ~dvrCodec_ffmpeg() override;

    bool init(unsigned width, unsigned height) override;
    bool isInitialized() const override;
    bool decode(unsigned char const* data, unsigned length, dvrImage& picture, std::optional<dvrTime> captureTime,
                unsigned* consumed, bool* keyframe) override;
    bool encode(dvrImage const& picture, dvrDynamicBuffer<unsigned char>& output, bool* keyframe) override;

    bool initMuxing(FileFormat format, math::Size_template<int>& size, int audioStreams, int sampleRate,
                    std::string const& fileName) override;
    int mux(dvrImage const& picture) override;
    bool mux(unsigned char const* data, unsigned length, int sampleRate, audio::AudioClip::Encoding encoding,
             std::optional<long long> position, int stream) override;
    bool finishMuxing(bool writeTrailer) override;
    // Releases the container and all that belongs to it without completing the file.
    void cleanMuxing();

    // width x height x 10^(value/50) bits per second, clamped to 0..INT_MAX; or back from a bit rate
    // to the quality 0..100.
    static int convertQualityBitrate(int width, int height, int value, bool toBitrate);
    // The libavcodec codec id (an AVCodecID) of a type; AV_CODEC_ID_NONE outside 0..11 and for MP44.
    static int dvrToFfmpegFormat(Type type);
    // The type of a libavcodec codec id; 13 for an id without one.
    static int ffmpegToDvrFormat(int codecId);
    // The libavformat muxer name of a container format; empty for AUTO and unknown formats.
    static std::string getName(FileFormat format);
    static bool hasIntelQuickSyncSupport() { return false; }

private:
    struct AudioStream;
    struct Packets;

    AVCodecContext* createDecoderContext(int width, int height);
    AVCodecContext* createEncoderContext(int width, int height) const;
    void freeContexts();
    // Encodes one picture (null frame: drains) and hands every packet that comes out to sink. For
    // muxing the picture is scaled to the clip size and stamped with the muxed frame counter.
    bool encodePicture(dvrImage const& picture, bool forMuxing, Packets& packets);
    bool sendFrame(AVCodecContext* context, AVFrame* frame, Packets& packets);
    dvrImage pictureOf(AVFrame const& frame, std::optional<dvrTime> captureTime);
    int writeVideoPackets(Packets& packets);
    bool writeAudioPackets(AudioStream& stream, Packets& packets);
    bool encodeAudioFrames(AudioStream& stream, bool flush);
    bool encodeAudioFrame(AudioStream& stream, int samples, bool silence);

    int const m_codecId;
    AVCodecContext* m_decoder = nullptr;
    AVCodecContext* m_encoder = nullptr;
    AVFrame* m_decodedFrame = nullptr;
    AVFrame* m_encodeFrame = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_converter = nullptr;
    // Input copied with libavcodec's zeroed padding behind it: the decoders read a little past the end.
    std::vector<unsigned char> m_paddedInput;
    std::int64_t m_encodedFrames = 0;

    AVFormatContext* m_output = nullptr;
    AVStream* m_videoStream = nullptr;
    bool m_customOutput = false;
    std::int32_t m_muxedFrames = 0;
    std::vector<std::shared_ptr<AudioStream>> m_audioStreams;
};
