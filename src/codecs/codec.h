// dvrCodec: the one interface to compressed video: codec types and their identifiers, container
// formats, the export choices, and the codec objects made by type.
#pragma once

#include "audio/audio_clip.h"
#include "basics/type_name.h"
#include "image/image.h"
#include "tools/geometry.h"
#include "tools/log_throttle.h"
#include "tools/time.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

template <typename T> class dvrDynamicBuffer;
class dvrSettingSet;

// A decoder, an encoder or both over one codec type. Made by create, owned by the caller and used by
// one thread at a time. Quality is 0..100, the keyframe distance in frames, the frame rate in frames
// per second.
class dvrCodec {
public:
    // Stored and sent as these numbers; the identifiers in s_ids name them in texts.
    enum Type : std::int32_t {
        MPEG4 = 0,
        MPEG2 = 1,
        MPEG1 = 2,
        MJPG = 3,
        H263 = 4,
        H264 = 5,
        MP44 = 6,
        HYUV = 7,
        VP8 = 8,
        THEORA = 9,
        MXPG = 10,
        PNG = 11,
        UNKNOWN_CODEC = 12,
    };

    enum FileFormat : std::int32_t {
        AUTO_FILEFORMAT = 0,
        MP4 = 1,
        AVI = 2,
        MOV = 3,
        MATROSKA = 4,
        WEBM = 5,
        OGG = 6,
        UNKNOWN_FILE_FORMAT = 7,
    };

    // Role bits.
    static constexpr long ENCODER = 1;
    static constexpr long DECODER = 2;

    struct Resolution {
        explicit Resolution(math::Size_template<int> const& size) : width(size.GetWidth()), height(size.GetHeight()) {}
        Resolution(int w, int h, std::string l) : width(w), height(h), label(std::move(l)) {}
        bool operator==(math::Size_template<int> const& size) const
        {
            return width == size.GetWidth() && height == size.GetHeight();
        }
        // Both sides even and at least minWidthAndHeight.
        bool isValid() const;
        static int minWidthAndHeight() { return 100; }

        std::int32_t width = 0;
        std::int32_t height = 0;
        std::string label;
    };
    struct Framerate {
        Framerate(std::string l, int f) : label(std::move(l)), fps(f) {}
        std::string label;
        std::int32_t fps = 0;
    };
    struct Quality {
        Quality(int v, std::string l) : value(v), label(std::move(l)) {}
        bool operator==(int other) const { return value == other; }
        std::int32_t value = 0;
        std::string label;
    };

    // Pictures larger than this on either side are refused by every decoder, with a log line, before
    // their memory is taken: a frame's header must not choose how much memory a decode takes.
    static constexpr int kMaxDimension = 16384;

    static char const* const s_ids[12];
    static constexpr FileFormat s_defaultFileFormat = MP4;

    // A new codec for the role bits and type, not yet initialised; null for MP44, a value outside
    // 0..11 or a type without an implementation. MJPG gives the libjpeg codec, or the libavcodec
    // one when the environment variable VLX_USE_FFMPEG_JPEG exists (looked up on every call).
    static std::unique_ptr<dvrCodec> create(long role, Type type);
    static std::unique_ptr<dvrCodec> create(long role, std::string const& identifier);

    virtual ~dvrCodec();
    dvrCodec(dvrCodec const&) = delete;
    dvrCodec& operator=(dvrCodec const&) = delete;

    // (Re)prepares the codec for pictures of width x height; false when it cannot (nothing usable).
    virtual bool init(unsigned width, unsigned height) = 0;
    virtual bool isInitialized() const = 0;
    virtual bool isEncoder() const { return (m_role & ENCODER) != 0; }
    virtual bool isDecoder() const { return (m_role & DECODER) != 0; }

    // Decodes one compressed frame. True: picture is replaced by the decoded picture, stamped with the
    // capture time when given. False: no picture came out of this call and picture is unchanged; so
    // also for a picture over kMaxDimension and when memory for the picture cannot be had.
    // consumed receives the input bytes used (the whole frame when it was accepted, 0 when it was
    // refused); keyframe whether the frame decoded was a keyframe.
    virtual bool decode(unsigned char const* data, unsigned length, dvrImage& picture,
                        std::optional<dvrTime> captureTime, unsigned* consumed, bool* keyframe) = 0;
    // Whether a decoder runs its in-loop deblocking filter (on after construction; the choice holds
    // from the next decode on). Without it a picture costs about an eighth less to decode but shows
    // block edges, and the difference carries into the predicted frames decoded from it until the
    // next keyframe: only for pictures nobody sees. Codecs without such a filter ignore it.
    virtual void setLoopFilter(bool on) { (void)on; }
    // Appends one compressed frame to output (its earlier content stays in front); true on success,
    // even when the encoder held the picture back and appended nothing. False leaves no usable output.
    virtual bool encode(dvrImage const& picture, dvrDynamicBuffer<unsigned char>& output, bool* keyframe) = 0;

    // Clip writing; only the libavcodec codec writes clips (codec_ffmpeg.h), the others refuse. mux
    // gives the bytes written (-1 once any write into the clip failed, such as on a full disk), and
    // finishMuxing false when any write of the clip failed: the file is then no clip.
    virtual bool initMuxing(FileFormat format, math::Size_template<int>& size, int audioStreams, int sampleRate,
                            std::string const& fileName);
    virtual int mux(dvrImage const& picture);
    virtual bool mux(unsigned char const* data, unsigned length, int sampleRate, audio::AudioClip::Encoding encoding,
                     std::optional<long long> position, int stream);
    virtual bool finishMuxing(bool writeTrailer);

    Type getType() const { return m_type; }
    char const* getIdentifier() const { return getIdentifier(m_type); }
    // The type of an identifier (exact, case-sensitive); UNKNOWN_CODEC for any other text.
    static Type getType(std::string const& text);
    // The identifier of a type; null for a value outside 0..11.
    static char const* getIdentifier(Type type);
    static std::vector<std::string> getCodecs();

    // Clamped to 0..100.
    void setQuality(int quality);
    int getQuality() const { return m_quality; }
    static void toValidQuality(int& value);
    void setKeyframeRate(int frames) { m_keyframeDistance = frames; }
    int getKeyframeRate() const { return m_keyframeDistance; }
    void setFrameRate(int fps) { m_frameRate = fps; }
    int getFrameRate() const { return m_frameRate; }
    // Why the last initMuxing failed; empty when it did not say.
    std::string getError() const { return m_error; }
    // Where the warnings about undecodable input go: their lines start with name (a camera's, for a
    // decoder of its frames; empty: none), at most one of a kind a minute by throttle, which the
    // owner keeps beyond this codec's life (null: the codec's own). A source of garbage makes a
    // decoder fail on every frame, and a camera may renew its decoder each time.
    void setInputLog(std::string name, dvrLogThrottle* throttle);

    // Container formats: extension and identifier are empty for UNKNOWN_FILE_FORMAT and any value
    // outside the table; getFileFormat compares identifiers without regard to case.
    static std::string getExtension(FileFormat format);
    static std::string getIdentifier(FileFormat format);
    static FileFormat getFileFormat(std::string const& text);
    static std::vector<std::string> getFileFormats();

    // The choices offered when a clip is exported.
    static std::vector<Resolution> getResolutions();
    static std::vector<Framerate> getFramerates();
    // One entry per option of the setting "exportquality" of the set, in option order: the option's
    // value and label. Empty when the set has no such setting or it has no options.
    static std::vector<Quality> getQualities(dvrSettingSet const* settings);

protected:
    dvrCodec(long role, Type type);

    std::string m_error;

    // A warning about the input, by the throttle setInputLog named.
    void warnAboutInput(std::string const& kind, std::string const& text);

private:
    Type const m_type;
    long const m_role;
    dvrLogThrottle m_ownThrottle;
    dvrLogThrottle* m_inputThrottle = &m_ownThrottle;
    std::string m_inputLogName;
    std::int32_t m_quality = 80;
    std::int32_t m_keyframeDistance = 0;
    std::int32_t m_frameRate = 25;
};

// The identifier, or "undefined" outside 0..11.
std::ostream& operator<<(std::ostream& out, dvrCodec::Type const& type);
// Reads one whitespace-delimited word; a word that is no identifier gives UNKNOWN_CODEC.
std::istream& operator>>(std::istream& in, dvrCodec::Type& type);

namespace dvr {
// "codec": the name under which a codec-valued member is written in serialised records.
template <> UString getTypeName<dvrCodec::Type>();
} // namespace dvr
