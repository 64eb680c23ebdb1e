// dvrCodec_ffmpeg: decoding and encoding through libavcodec, and the writing of clip files.
#pragma once

#include "codecs/codec.h"
#include "runtime/buffer_recycler.h"
#include "runtime/notifier.h"
#include "runtime/shared_object.h"

#include <cstdint>
#include <map>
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
// Decoders of most types open with init; a THEORA decoder opens once the stream's three header
// packets have come in band through decode, and a HYUV decoder opens with the stream header of this
// codec's own HYUV encoder set-up. With the global setting "directdecoding" on, 4:2:0, 4:2:2 and NV12
// frames are decoded straight into pooled picture memory that the pictures handed out share (each
// frame decoded once, never copied); every other frame is copied or converted.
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

    // The longest hole in an audio stream that muxing fills with silence, in seconds; a block that
    // would need more is refused.
    static constexpr int kMaxAudioGapSeconds = 3600;

    dvrCodec_ffmpeg(long role, Type type);
    ~dvrCodec_ffmpeg() override;

    bool init(unsigned width, unsigned height) override;
    // True once init succeeded, also while a THEORA decoder still waits for its header packets.
    bool isInitialized() const override;
    bool decode(unsigned char const* data, unsigned length, dvrImage& picture, std::optional<dvrTime> captureTime,
                unsigned* consumed, bool* keyframe) override;
    // libavcodec's skip_loop_filter, set on the decoder before each decode (it survives a new init).
    void setLoopFilter(bool on) override { m_loopFilter = on; }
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

    // libavcodec's frame-buffer callbacks of direct decoding; opaque is the codec.
    static int dvr_get_buffer(AVCodecContext* context, AVFrame* frame, int flags);
    static void dvr_release_buffer(void* opaque, unsigned char* data);

private:
    // One frame buffer lent to the decoder: its pooled memory until a picture takes it over, then
    // that picture, kept while the decoder may still read the frame (as a reference for later ones).
    struct BufHandle {
        dvrImage picture;
        dvrImage::Buffer buffer;
    };
    struct AudioStream;
    struct Packets;

    AVCodecContext* createDecoderContext(int width, int height);
    // Opens a new decoder context with the stream header (libavcodec's extradata; none when empty) in
    // place of the current one; false, the current one kept, when it does not open.
    bool openDecoder(std::vector<unsigned char> const& streamHeader);
    // Keeps one in-band THEORA header packet; opens the decoder once the third has come.
    void takeTheoraHeader(unsigned char const* data, unsigned length);
    // The stream header this codec's own HYUV encoder set-up writes (the same for every picture size).
    std::vector<unsigned char> huffyuvStreamHeader() const;
    AVCodecContext* createEncoderContext(int width, int height) const;
    void freeContexts();
    // Encodes one picture (null frame: drains) and hands every packet that comes out to sink. For
    // muxing the picture is scaled to the clip size and stamped with the muxed frame counter.
    bool encodePicture(dvrImage const& picture, bool forMuxing, Packets& packets);
    bool sendFrame(AVCodecContext* context, AVFrame* frame, Packets& packets);
    // Fills m_encodeFrame with an RGB picture converted to the encoder's format in a frame of its own
    // memory, which libavcodec then takes without copying. False when the picture is no packed RGB
    // (it goes through the picture's own conversion) or the conversion cannot be set up.
    bool convertForEncoder(dvrImage const& picture);
    dvrImage pictureOf(AVFrame const& frame, std::optional<dvrTime> captureTime);
    // decode without the catch of allocation failures.
    bool decodeFrame(unsigned char const* data, unsigned length, dvrImage& picture,
                     std::optional<dvrTime> captureTime, unsigned* consumed, bool* keyframe);
    // The picture over a lent buffer the frame was decoded into; empty when the frame is not in one.
    dvrImage sharedPictureOf(AVFrame const& frame, std::optional<dvrTime> captureTime);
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
    // The encoder's converter from RGB pictures, kept from frame to frame.
    SwsContext* m_encodeConverter = nullptr;
    // Input copied with libavcodec's zeroed padding behind it: the decoders read a little past the end.
    std::vector<unsigned char> m_paddedInput;
    std::int64_t m_encodedFrames = 0;
    unsigned m_width = 0;
    unsigned m_height = 0;
    bool m_awaitingHeaders = false;
    bool m_loopFilter = true;
    std::vector<std::vector<unsigned char>> m_theoraHeaders;
    std::map<unsigned char*, BufHandle> m_frameBuffers;
    dvrSharedObject<dvrBufferRecycler> m_pool;

    AVFormatContext* m_output = nullptr;
    AVStream* m_videoStream = nullptr;
    bool m_customOutput = false;
    // A write into the clip failed (a full disk, a vanished file): the clip is no clip.
    bool m_writeFailed = false;
    std::int32_t m_muxedFrames = 0;
    std::vector<std::shared_ptr<AudioStream>> m_audioStreams;
};
