// Decoding and encoding through libavcodec's send/receive calls.
#include "codecs/codec_ffmpeg.h"

#include "codecs/codec_ffmpeg_internal.h"
#include "image/image_settings.h"
#include "image/pixel_format.h"
#include "objects/setting_set.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <wx/log.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// Turns compressed frames into pictures and pictures into compressed frames through libavcodec.
// init builds the contexts; decode sends a padded copy of the input and passes the resulting frame
// to pictureOf, which shares the decoder's memory, copies the planes or converts them with
// libswscale. With direct decoding on, dvr_get_buffer lends picture memory recorded in
// m_frameBuffers, and dvr_release_buffer drops the record once libavcodec lets go, so that map has
// to outlive the decoder context. encode runs through encodePicture and sendFrame, which collect
// the packets. A Theora decoder is opened late, by the header packets that arrive through decode.
std::once_flag g_libraryInitialization;

struct CodecRow {
    dvrCodec::Type type;
    AVCodecID id;
};

// Searched by value in both directions, so the order is free. MP44 has no row and maps to
// AV_CODEC_ID_NONE.
CodecRow const kCodecIds[] = {
    {dvrCodec::MPEG4, AV_CODEC_ID_MPEG4},      {dvrCodec::MPEG2, AV_CODEC_ID_MPEG2VIDEO},
    {dvrCodec::MPEG1, AV_CODEC_ID_MPEG1VIDEO}, {dvrCodec::MJPG, AV_CODEC_ID_MJPEG},
    {dvrCodec::H263, AV_CODEC_ID_H263},        {dvrCodec::H264, AV_CODEC_ID_H264},
    {dvrCodec::HYUV, AV_CODEC_ID_FFVHUFF},     {dvrCodec::VP8, AV_CODEC_ID_VP8},
    {dvrCodec::THEORA, AV_CODEC_ID_THEORA},    {dvrCodec::MXPG, AV_CODEC_ID_MXPEG},
    {dvrCodec::PNG, AV_CODEC_ID_PNG},
};

// The picture layout a decoded frame is kept in: its own where the picture type has it (the full-range
// YUV variants share their layout with the plain ones), otherwise the layout libswscale converts it
// to: RGB32 for colour-indexed and RGB frames, GRAY8 for other grey frames, YUV420P for the rest.
struct FrameLayout {
    dvr::PixelFormat format;
    bool convert;
};

FrameLayout layoutOf(int ffmpegFormat)
{
    if (ffmpegFormat == AV_PIX_FMT_YUVJ420P)
        return {dvr::YUV420P, false};
    if (ffmpegFormat == AV_PIX_FMT_YUVJ422P)
        return {dvr::YUV422P, false};
    if (std::optional<dvr::PixelFormat> const own = dvr::fromFfmpegFormat(ffmpegFormat))
        return {*own, false};
    AVPixFmtDescriptor const* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(ffmpegFormat));
    // A number libavutil does not know gives PIXFMT_NONE, on which pictureOf refuses the frame.
    if (descriptor == nullptr)
        return {dvr::PIXFMT_NONE, false};
    // Palette formats must be caught before the one-component test below, as their descriptor also
    // has a single component and the colour indexes would pass for grey values. Two components
    // mean grey with alpha.
    if ((descriptor->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) != 0 || descriptor->nb_components == 2)
        return {dvr::RGB32, true};
    if (descriptor->nb_components == 1)
        return {dvr::GRAY8, true};
    return {dvr::YUV420P, true};
}

// The layout of frames that direct decoding writes into lent picture memory: only those whose planes
// the picture type holds as they are. Other frames go through the copy or the conversion.
std::optional<dvr::PixelFormat> sharedLayoutOf(int ffmpegFormat)
{
    switch (ffmpegFormat) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
        return dvr::YUV420P;
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P:
        return dvr::YUV422P;
    case AV_PIX_FMT_NV12:
        return dvr::NV12;
    default:
        return std::nullopt;
    }
}

// Lent frame memory starts and rows are kept at multiples of this (bytes): enough for libavcodec's
// vector code and for the picture loops.
constexpr std::size_t kFrameAlignment = 64;

// THEORA header packets (identification, comment, setup) have the top bit of their first byte set;
// no single one is longer than this (bytes).
constexpr unsigned kMaxTheoraHeader = 1 << 20;

std::uint8_t* writablePlane(dvrImage const& picture, unsigned plane)
{
    // A picture being made is written before it is handed out.
    return const_cast<std::uint8_t*>(picture.getPlane(plane));
}

} // namespace

std::string ffmpegErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // For a code it does not know av_strerror still writes a generic text, so its result needs no
    // check.
    av_strerror(code, text, sizeof text);
    return text;
}

dvrCodec_ffmpeg::dvrCodec_ffmpeg(long role, Type type) : dvrCodec(role, type), m_codecId(dvrToFfmpegFormat(type))
{
    m_decodedFrame = av_frame_alloc();
    m_encodeFrame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (m_decodedFrame == nullptr || m_encodeFrame == nullptr || m_packet == nullptr)
        throw std::bad_alloc();
    // Replaces the base class's default of 80; createEncoderContext turns the value into a bit
    // rate.
    setQuality(50);
    setKeyframeRate(m_codecId == AV_CODEC_ID_MJPEG ? 1 : 5);
    // The libraries need no registration any more; their own log stays quiet, we log what matters.
    std::call_once(g_libraryInitialization, [] { av_log_set_level(AV_LOG_QUIET); });
}

// The order matters: freeing the contexts and the frame can call dvr_release_buffer, which erases
// from m_frameBuffers, so the map is cleared last.
dvrCodec_ffmpeg::~dvrCodec_ffmpeg()
{
    notify(DVR_NOTIFY_DESTROYED);
    cleanMuxing();
    freeContexts();
    av_frame_free(&m_decodedFrame);
    av_frame_free(&m_encodeFrame);
    av_packet_free(&m_packet);
    sws_freeContext(m_converter);
    sws_freeContext(m_encodeConverter);
    m_frameBuffers.clear();
}

int dvrCodec_ffmpeg::dvrToFfmpegFormat(Type type)
{
    for (CodecRow const& row : kCodecIds)
        if (row.type == type)
            return row.id;
    return AV_CODEC_ID_NONE;
}

int dvrCodec_ffmpeg::ffmpegToDvrFormat(int codecId)
{
    for (CodecRow const& row : kCodecIds)
        if (row.id == codecId)
            return row.type;
    // An id without a row gives 13, one past UNKNOWN_CODEC, so a caller has to test the result for
    // the range 0..11 and not for equality with UNKNOWN_CODEC.
    return UNKNOWN_CODEC + 1;
}

// Quality and bit rate are tied by a logarithmic scale: each step multiplies the rate by 10 to the
// power 0.02, so quality 0 is one bit per second per pixel, 50 is ten and 100 is a hundred. For
// 352x288, 101376 pixels, quality 50 gives about 1013760 bits per second, and that rate converts
// back to 50. With toBitrate false, value is the bit rate and the result the quality.
int dvrCodec_ffmpeg::convertQualityBitrate(int width, int height, int value, bool toBitrate)
{
    double const pixels = double(width) * double(height);
    if (toBitrate) {
        double const rate = pixels * std::pow(1.0471285480508996, value);
        // Compared as a double before the cast, since converting a double beyond int's range is
        // undefined. 16384x16384 at quality 100 would be about 26.8 thousand million and is held
        // at INT_MAX.
        if (rate > 2147483647.0)
            return INT_MAX;
        return rate < 0 ? 0 : static_cast<int>(rate);
    }
    double const quality = std::log(value / pixels) / 0.046051701859880986;
    // The negated test also catches NaN, which a negative rate or zero rate over zero pixels
    // produces; a plain quality < 0 would let it through to the cast.
    if (!(quality >= 0))
        return 0;
    // Adding 0.5 rounds to the nearest step, which makes up for the fraction cut off when the bit
    // rate was made.
    return quality > 100 ? 100 : static_cast<int>(quality + 0.5);
}

bool dvrCodec_ffmpeg::isInitialized() const
{
    // A Theora decoder has no context until its headers have come, yet it must count as ready, or
    // a caller that asks first would not feed it those headers.
    return m_decoder != nullptr || m_encoder != nullptr || m_awaitingHeaders;
}

void dvrCodec_ffmpeg::freeContexts()
{
    // Freeing the decoder gives back the frame buffers it still holds (dvr_release_buffer).
    avcodec_free_context(&m_decoder);
    // avcodec_free_context also sets the pointer to null, so isInitialized turns false and a
    // second call does nothing.
    avcodec_free_context(&m_encoder);
    m_awaitingHeaders = false;
    m_theoraHeaders.clear();
}

// Returns a context that is set up but not opened; the caller owns it. Null when the library has
// no decoder for the id or memory ran out.
AVCodecContext* dvrCodec_ffmpeg::createDecoderContext(int width, int height)
{
    AVCodec const* codec = avcodec_find_decoder(static_cast<AVCodecID>(m_codecId));
    if (codec == nullptr)
        return nullptr;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (context == nullptr)
        return nullptr;
    context->width = width;
    context->height = height;
    context->lowres = 0;
    context->workaround_bugs = FF_BUG_AUTODETECT;
    // One decoding thread per stream: cameras decode many streams side by side.
    context->thread_count = 1;
    // This limits the area, not the sides: 20000x10000 has 200000000 pixels, under the limit of
    // 268435456. The checks per side in dvr_get_buffer and pictureOf refuse such a frame.
    context->max_pixels = std::int64_t(kMaxDimension) * kMaxDimension;
    dvrSettingSet const* settings = dvr::service<dvr::ImageSettings>().globalSettings();
    // A codec takes frame memory from a callback of ours only if it announces AV_CODEC_CAP_DR1.
    // opaque leads the static callbacks back to this object, which therefore must outlive the
    // context.
    if (settings != nullptr && settings->getI(dvr::UString("directdecoding")) != 0 &&
        (codec->capabilities & AV_CODEC_CAP_DR1) != 0) {
        context->get_buffer2 = &dvrCodec_ffmpeg::dvr_get_buffer;
        context->opaque = this;
    }
    return context;
}

// Opens a new decoder with streamHeader as its extradata. m_decoder is replaced only after the
// open succeeded, so on failure a decoder already running stays in use.
bool dvrCodec_ffmpeg::openDecoder(std::vector<unsigned char> const& streamHeader)
{
    AVCodecContext* context = createDecoderContext(int(m_width), int(m_height));
    if (context == nullptr)
        return false;
    if (!streamHeader.empty()) {
        // The block must come from av_mallocz: the context owns it and frees it with the library's
        // own function, and libavcodec wants zeroed padding behind the data.
        context->extradata = static_cast<std::uint8_t*>(av_mallocz(streamHeader.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (context->extradata == nullptr) {
            avcodec_free_context(&context);
            return false;
        }
        std::memcpy(context->extradata, streamHeader.data(), streamHeader.size());
        context->extradata_size = int(streamHeader.size());
    }
    if (avcodec_open2(context, context->codec, nullptr) < 0) {
        avcodec_free_context(&context);
        return false;
    }
    avcodec_free_context(&m_decoder);
    m_decoder = context;
    return true;
}

// The HYUV decoder needs the prediction mode and Huffman tables that the encoder writes into its
// extradata when it is opened. A small encoder is opened just to read them, so the decoder fits
// streams made with the settings of createEncoderContext. Empty when that encoder cannot be
// opened.
std::vector<unsigned char> dvrCodec_ffmpeg::huffyuvStreamHeader() const
{
    std::vector<unsigned char> header;
    AVCodecContext* context = createEncoderContext(16, 16);
    if (context != nullptr && avcodec_open2(context, context->codec, nullptr) >= 0 && context->extradata != nullptr)
        header.assign(context->extradata, context->extradata + context->extradata_size);
    // Reached on every path; a null context is accepted, and the header was copied out before.
    avcodec_free_context(&context);
    return header;
}

// Collects the three header packets and opens the decoder with them. The caller guarantees at
// least one byte with its top bit set, so the first bytes 0x80, 0x81 and 0x82 give the kinds 0, 1
// and 2.
void dvrCodec_ffmpeg::takeTheoraHeader(unsigned char const* data, unsigned length)
{
    unsigned const kind = data[0] - 0x80u;
    // The identification header starts a stream's headers afresh; one out of order drops them all.
    if (kind == 0)
        m_theoraHeaders.clear();
    // The kind must equal the number of headers held: with one stored, only 0x81 fits. Anything
    // else drops them all, and collecting starts again at the next identification header.
    if (kind != m_theoraHeaders.size() || length > kMaxTheoraHeader) {
        m_theoraHeaders.clear();
        return;
    }
    m_theoraHeaders.emplace_back(data, data + length);
    if (m_theoraHeaders.size() < 3)
        return;
    // libavcodec takes the three as one block in Xiph lacing: the count less one, the sizes of all
    // but the last (each as 255s and a remainder), then the packets.
    std::vector<unsigned char> block{2};
    for (std::size_t i = 0; i < 2; ++i) {
        std::size_t size = m_theoraHeaders[i].size();
        // A size of 600 becomes 255, 255, 90, and a size of 255 becomes 255, 0. The final byte
        // under 255 ends the number, so it is written even when it is 0.
        for (; size >= 255; size -= 255)
            block.push_back(255);
        block.push_back(static_cast<unsigned char>(size));
    }
    for (std::vector<unsigned char> const& header : m_theoraHeaders)
        block.insert(block.end(), header.begin(), header.end());
    m_theoraHeaders.clear();
    // Headers repeated in mid-stream come here too and replace the running decoder. When the open
    // fails, m_awaitingHeaders keeps its value, so a decoder still waiting can try the next set.
    if (openDecoder(block))
        m_awaitingHeaders = false;
    else
        wxLogError("Codec open failed.");
}

// Returns a context filled in but not opened, so that init can lower its rates first; the caller
// owns it. Codecs without a case in the switch give null and thus cannot encode.
AVCodecContext* dvrCodec_ffmpeg::createEncoderContext(int width, int height) const
{
    AVCodec const* codec = avcodec_find_encoder(static_cast<AVCodecID>(m_codecId));
    if (codec == nullptr)
        return nullptr;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (context == nullptr)
        return nullptr;
    int const bitRate = convertQualityBitrate(width, height, getQuality(), true);
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one frame, which is why encodePicture can use a plain frame counter as the time
    // stamp. A frame rate of 0 or less counts as 25.
    context->time_base = AVRational{1, getFrameRate() > 0 ? getFrameRate() : 25};
    context->framerate = AVRational{context->time_base.den, 1};
    context->gop_size = getKeyframeRate();
    context->bit_rate = bitRate;
    context->width = width;
    context->height = height;
    switch (m_codecId) {
    case AV_CODEC_ID_MPEG4:
        context->rc_min_rate = 0;
        // Widened before the addition because bitRate may be INT_MAX, where adding 1 as an int
        // would overflow.
        context->rc_max_rate = std::int64_t(bitRate) + 1;
        // Room for two seconds at the target rate; the test comes before the doubling, so the
        // product stays within int.
        context->rc_buffer_size = bitRate > INT_MAX / 2 ? INT_MAX : 2 * bitRate;
        context->idct_algo = FF_IDCT_INT;
        context->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
        break;
    case AV_CODEC_ID_PNG:
        context->pix_fmt = AV_PIX_FMT_RGBA;
        break;
    case AV_CODEC_ID_FFVHUFF:
        // encodePicture converts each picture to the pix_fmt chosen here, so this choice needs a
        // counterpart in dvr::fromFfmpegFormat.
        context->pix_fmt = AV_PIX_FMT_YUV422P;
        av_opt_set(context->priv_data, "pred", "left", 0);
        context->flags |= AV_CODEC_FLAG_PASS1;
        break;
    case AV_CODEC_ID_VP8: {
        // VP8 gets a tenth of the common scale: 352x288 at quality 50 asks for about 101376 bits
        // per second. Equal minimum, maximum and target rates ask for a constant bit rate.
        int const rate = bitRate / 10;
        context->bit_rate = rate;
        av_opt_set_int(context->priv_data, "max-intra-rate", 90, 0);
        av_opt_set(context->priv_data, "deadline", "realtime", 0);
        av_opt_set(context->priv_data, "error-resilient", "default", 0);
        context->rc_max_rate = rate;
        context->rc_min_rate = rate;
        context->rc_buffer_size = 2 * rate;
        context->thread_count = 3;
        context->profile = 0;
        context->qmin = 4;
        context->qmax = 54;
        // Overrides the value from getKeyframeRate, so setKeyframeRate has no effect on a VP8
        // encoder.
        context->gop_size = 99999;
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        break;
    }
    default:
        avcodec_free_context(&context);
        return nullptr;
    }
    return context;
}

// Drops all earlier state and opens what the role bits ask for. It runs again from encodePicture
// when the picture size changes, and for a codec with both roles that renews the decoder as well.
bool dvrCodec_ffmpeg::init(unsigned width, unsigned height)
{
    // The contexts go before the buffer records: clearing m_frameBuffers first would free memory
    // the decoder still refers to.
    freeContexts();
    m_frameBuffers.clear();
    m_pool = dvrSharedObject<dvrBufferRecycler>();
    // The refusal comes after the old contexts are gone, so a codec refused here is left
    // uninitialised and not running at its old size.
    if (width > unsigned(kMaxDimension) || height > unsigned(kMaxDimension)) {
        wxLogError("Codec open failed: %ux%u is too large.", width, height);
        return false;
    }
    if (isDecoder()) {
        m_pool = dvrSharedObject<dvrBufferRecycler>(new dvrBufferRecycler());
        m_width = width;
        m_height = height;
        bool opened = false;
        if (m_codecId == AV_CODEC_ID_THEORA) {
            // Opened by the stream's header packets, which come through decode.
            opened = avcodec_find_decoder(AV_CODEC_ID_THEORA) != nullptr;
            m_awaitingHeaders = opened;
        } else {
            opened =
                openDecoder(m_codecId == AV_CODEC_ID_FFVHUFF ? huffyuvStreamHeader() : std::vector<unsigned char>());
        }
        if (!opened) {
            wxLogError("Codec open failed.");
            return false;
        }
    }
    if (isEncoder()) {
        m_encoder = createEncoderContext(int(width), int(height));
        if (m_encoder == nullptr)
            return false;
        if (avcodec_open2(m_encoder, m_encoder->codec, nullptr) >= 0) {
            m_encodedFrames = 0;
            return true;
        }
        // Second try at a lower rate when the first open failed. At 25 frames per second the
        // ceiling is 100000000: 1920x1080 at quality 100 asks for about 207 million and is tried
        // again, while quality 50, about 20.7 million, fails at once.
        std::int64_t const ceiling = std::int64_t(getFrameRate()) * 4000000;
        if (m_encoder->bit_rate > ceiling) {
            avcodec_free_context(&m_encoder);
            // A new context is built, since one whose open failed is not to be opened again.
            m_encoder = createEncoderContext(int(width), int(height));
            if (m_encoder != nullptr) {
                m_encoder->rc_max_rate = ceiling;
                m_encoder->bit_rate = ceiling - 1;
                // At 25 frames per second this is 199999998. Frame rates of 269 and more would
                // pass INT_MAX, hence the 64-bit product and the limit before the cast.
                m_encoder->rc_buffer_size = static_cast<int>(std::min<std::int64_t>(2 * (ceiling - 1), INT_MAX));
                if (avcodec_open2(m_encoder, m_encoder->codec, nullptr) >= 0) {
                    m_encodedFrames = 0;
                    return true;
                }
            }
        }
        wxLogError("Codec open failed");
        avcodec_free_context(&m_encoder);
        return false;
    }
    return true;
}

bool dvrCodec_ffmpeg::decode(unsigned char const* data, unsigned length, dvrImage& picture,
                             std::optional<dvrTime> captureTime, unsigned* consumed, bool* keyframe)
{
    // Memory may run out in the padded copy, the picture or a message text. decodeFrame assigns
    // picture as its last step, so the caller's picture is unchanged when an exception ends it
    // early.
    try {
        return decodeFrame(data, length, picture, captureTime, consumed, keyframe);
    } catch (std::bad_alloc const&) {
        warnAboutInput("memory", "No memory to decode a frame of " + std::to_string(length) + " bytes.");
        av_frame_unref(m_decodedFrame);
        return false;
    }
}

bool dvrCodec_ffmpeg::decodeFrame(unsigned char const* data, unsigned length, dvrImage& picture,
                                  std::optional<dvrTime> captureTime, unsigned* consumed, bool* keyframe)
{
    // Both outputs are set before the first return, so each refusal below reports 0 bytes and no
    // keyframe.
    if (consumed != nullptr)
        *consumed = 0;
    if (keyframe != nullptr)
        *keyframe = false;
    // An empty packet would put the decoder into draining: it is refused like any unusable input.
    if (data == nullptr || length == 0 || length > INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE)
        return false;
    // Header packets bring no picture: the call returns false but reports the input as used, so
    // the caller moves on. The test includes a running decoder, because a stream may send its
    // headers again.
    if (m_codecId == AV_CODEC_ID_THEORA && (m_decoder != nullptr || m_awaitingHeaders) && (data[0] & 0x80) != 0) {
        takeTheoraHeader(data, length);
        if (consumed != nullptr)
            *consumed = length;
        return false;
    }
    if (m_decoder == nullptr)
        return false;
    // Set before each packet, which lets a call of setLoopFilter take effect at the next decode
    // without reopening.
    m_decoder->skip_loop_filter = m_loopFilter ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    // libavcodec's bit readers may read past the end of the data, so the frame is copied to a
    // buffer with zeroed bytes behind it.
    m_paddedInput.resize(std::size_t(length) + AV_INPUT_BUFFER_PADDING_SIZE);
    std::memcpy(m_paddedInput.data(), data, length);
    std::memset(m_paddedInput.data() + length, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    // Also clears the flags, so a keyframe mark from the previous call does not stay on this
    // packet.
    av_packet_unref(m_packet);
    m_packet->data = m_paddedInput.data();
    m_packet->size = int(length);
    // Every PNG frame is a whole picture, as is every frame of an intra-only codec. Without the flag
    // libavcodec's PNG decoder takes a frame as the difference to the one before it and adds that
    // one's pixels to it.
    AVCodecDescriptor const* descriptor = avcodec_descriptor_get(AVCodecID(m_codecId));
    bool const intraOnly = descriptor != nullptr && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY) != 0;
    if (m_codecId == AV_CODEC_ID_PNG || intraOnly)
        m_packet->flags |= AV_PKT_FLAG_KEY;
    av_frame_unref(m_decodedFrame);

    int sent = avcodec_send_packet(m_decoder, m_packet);
    bool received = false;
    if (sent == AVERROR(EAGAIN)) {
        // A frame from an earlier packet is still waiting: it is this call's picture.
        received = avcodec_receive_frame(m_decoder, m_decodedFrame) == 0;
        // With one frame taken out there should be room for the packet. If it is still refused
        // with EAGAIN, the picture is delivered but consumed stays 0, which tells the caller to
        // offer the same input again.
        sent = avcodec_send_packet(m_decoder, m_packet);
    }
    // The bytes belong to m_paddedInput, which the next call may move, so the packet must not keep
    // pointing at them.
    m_packet->data = nullptr;
    m_packet->size = 0;
    if (sent < 0 && sent != AVERROR(EAGAIN)) {
        warnAboutInput("decoding", "Frame decoding failed: " + ffmpegErrorText(sent));
        av_frame_unref(m_decodedFrame);
        return false;
    }
    if (consumed != nullptr && sent >= 0)
        *consumed = length;
    if (!received) {
        int const result = avcodec_receive_frame(m_decoder, m_decodedFrame);
        if (result < 0) {
            // EAGAIN just means the decoder wants more input before it gives a picture. The input
            // is used up then and no warning is due.
            if (result != AVERROR(EAGAIN))
                warnAboutInput("decoding", "Frame decoding failed: " + ffmpegErrorText(result));
            return false;
        }
    }
    if (keyframe != nullptr)
        *keyframe = m_decodedFrame->key_frame != 0;
    dvrImage decoded = pictureOf(*m_decodedFrame, captureTime);
    // The frame can go now: a copied or converted picture has memory of its own, and a shared one
    // holds the lent buffer.
    av_frame_unref(m_decodedFrame);
    if (!decoded.isOk())
        return false;
    picture = decoded;
    return true;
}

// Called by libavcodec whenever it needs memory for a frame. It lays the planes one after another
// in a buffer from m_pool, records that buffer under its aligned start, and ties the frame to it
// with a reference whose release calls dvr_release_buffer. Layouts that cannot be shared get the
// library's default memory.
int dvrCodec_ffmpeg::dvr_get_buffer(AVCodecContext* context, AVFrame* frame, int flags)
{
    auto* codec = static_cast<dvrCodec_ffmpeg*>(context->opaque);
    std::optional<dvr::PixelFormat> const format = sharedLayoutOf(frame->format);
    // Pictures over the limit are refused here, before their memory is taken.
    if (frame->width > kMaxDimension || frame->height > kMaxDimension)
        return AVERROR(EINVAL);
    if (codec == nullptr || !codec->m_pool || !format || frame->width <= 0 || frame->height <= 0)
        return avcodec_default_get_buffer2(context, frame, flags);
    AVPixelFormat const pixelFormat = AVPixelFormat(frame->format);
    int width = frame->width;
    int height = frame->height;
    int alignments[AV_NUM_DATA_POINTERS] = {};
    // Enlarges the size to what the codec writes beyond the visible picture, and reports the
    // alignment it needs for each plane's rows.
    avcodec_align_dimensions2(context, &width, &height, alignments);
    int linesizes[4] = {};
    // Widens the rows until each plane's line size is a multiple of 64 or of the codec's larger
    // alignment. Absent planes have line size 0 and pass.
    for (bool aligned = false; !aligned;) {
        int const result = av_image_fill_linesizes(linesizes, pixelFormat, width);
        if (result < 0)
            return result;
        aligned = true;
        for (unsigned plane = 0; plane < 4; ++plane) {
            int const alignment = std::max(alignments[plane], int(kFrameAlignment));
            aligned = aligned && linesizes[plane] % alignment == 0;
        }
        if (!aligned)
            width += width & -width;
        if (width > 4 * kMaxDimension)
            return AVERROR(EINVAL);
    }
    std::ptrdiff_t strides[4] = {};
    for (unsigned plane = 0; plane < 4; ++plane)
        strides[plane] = linesizes[plane];
    std::size_t sizes[4] = {};
    if (av_image_fill_plane_sizes(sizes, pixelFormat, height, strides) < 0)
        return -1;
    std::size_t const total = sizes[0] + sizes[1] + sizes[2] + sizes[3];
    // dvrImage::Buffer takes an unsigned size, so the total plus the alignment reserve must fit
    // into one.
    if (total == 0 || total > UINT_MAX - kFrameAlignment)
        return AVERROR(EINVAL);
    try {
        dvrImage::Buffer buffer(unsigned(total + kFrameAlignment), codec->m_pool);
        std::uintptr_t const address = reinterpret_cast<std::uintptr_t>(buffer.getBuffer());
        // An address 16 past a multiple of 64 gives a lead of 48. The outer remainder turns 64
        // into 0 for an address already aligned; the extra 64 bytes of the buffer cover the lead.
        std::size_t const lead = (kFrameAlignment - address % kFrameAlignment) % kFrameAlignment;
        unsigned char* const start = buffer.getBuffer() + lead;
        std::size_t offset = 0;
        // All entries are written, not just the four planes, so no pointer from earlier use of the
        // frame remains.
        for (unsigned plane = 0; plane < AV_NUM_DATA_POINTERS; ++plane) {
            bool const present = plane < 4 && sizes[plane] != 0;
            frame->data[plane] = present ? start + offset : nullptr;
            frame->linesize[plane] = present ? linesizes[plane] : 0;
            offset += present ? sizes[plane] : 0;
        }
        frame->extended_data = frame->data;
        // start is what the release callback receives, so it has to be the map key too. The
        // read-only flag makes libavutil treat the memory as not writable, so code that asks for a
        // writable frame gets a copy and a picture sharing these bytes is not altered.
        frame->buf[0] =
            av_buffer_create(start, total, &dvrCodec_ffmpeg::dvr_release_buffer, codec, AV_BUFFER_FLAG_READONLY);
        if (frame->buf[0] == nullptr)
            return AVERROR(ENOMEM);
        // sharedPictureOf finds this record by the frame's first plane pointer, which equals
        // start.
        BufHandle& record = codec->m_frameBuffers[start];
        record.picture = dvrImage();
        record.buffer = std::move(buffer);
        return 0;
    } catch (...) {
        // Nothing may leave through libavcodec.
        return AVERROR(ENOMEM);
    }
}

// Runs when the last reference to a lent frame is dropped, which may happen during a decode or
// while the decoder is freed. Erasing the record gives up the codec's hold on the memory; a
// picture handed out keeps its own.
void dvrCodec_ffmpeg::dvr_release_buffer(void* opaque, unsigned char* data)
{
    if (opaque != nullptr)
        static_cast<dvrCodec_ffmpeg*>(opaque)->m_frameBuffers.erase(data);
}

// Makes a picture directly over the memory lent by dvr_get_buffer. An empty picture as result is
// no error: it tells pictureOf to copy or convert instead.
dvrImage dvrCodec_ffmpeg::sharedPictureOf(AVFrame const& frame, std::optional<dvrTime> captureTime)
{
    // A frame cropped at its left or top has its plane pointer moved off the buffer's start, is
    // not found and gets copied.
    auto const found = m_frameBuffers.find(frame.data[0]);
    std::optional<dvr::PixelFormat> const format = sharedLayoutOf(frame.format);
    // A buffer whose memory a picture has already taken (the same frame put out again) is copied.
    if (found == m_frameBuffers.end() || found->second.buffer.getBuffer() == nullptr || !format)
        return dvrImage();
    int const needed = dvr::getImageSize(*format, frame.linesize[0], frame.height);
    // The reserve of 64 bytes is counted in because the planes may start up to 63 bytes into the
    // buffer.
    if (needed <= 0 || found->second.buffer.getSize() < unsigned(needed) + kFrameAlignment)
        return dvrImage();
    int linesizes[4] = {};
    std::uint8_t* planes[4] = {};
    for (unsigned plane = 0; plane < 4; ++plane) {
        linesizes[plane] = frame.linesize[plane];
        planes[plane] = frame.data[plane];
    }
    // The decoder's own strides and plane pointers are passed along, since its rows and plane
    // heights are padded and the planes do not lie where a tightly packed picture would have them.
    dvrImage picture(found->second.buffer, unsigned(frame.width), unsigned(frame.height), *format, captureTime,
                     linesizes, planes);
    // The buffer has handed its memory to the picture, but the decoder may still predict later
    // frames from it. The copy in the record holds the memory until dvr_release_buffer.
    found->second.picture = picture;
    return picture;
}

// Tries the cheapest way first: sharing, then a plane copy where the picture type has the frame's
// layout, and conversion for the rest. An empty picture means the frame was refused or memory or
// conversion failed.
dvrImage dvrCodec_ffmpeg::pictureOf(AVFrame const& frame, std::optional<dvrTime> captureTime)
{
    // dvr_get_buffer is installed only for direct decoding, so this check is the one that holds
    // for all decoders.
    if (frame.width <= 0 || frame.height <= 0 || frame.width > kMaxDimension || frame.height > kMaxDimension) {
        warnAboutInput("size", "Decoded frame of " + std::to_string(frame.width) + "x" + std::to_string(frame.height) +
                                   " refused.");
        return dvrImage();
    }
    if (dvrImage shared = sharedPictureOf(frame, captureTime); shared.isOk())
        return shared;
    FrameLayout const layout = layoutOf(frame.format);
    if (layout.format == dvr::PIXFMT_NONE) {
        warnAboutInput("format", "Decoded frame in pixel format " + std::to_string(frame.format) + " refused.");
        return dvrImage();
    }
    dvrImage result(unsigned(frame.width), unsigned(frame.height), layout.format, captureTime, 32);
    if (!result.isOk())
        return dvrImage();
    if (layout.convert) {
        int const target = dvr::toFfmpegFormat(layout.format);
        // Returns the same converter while size and formats stay as they were, and otherwise frees
        // it and makes a new one, so the member must take the result. Input and output have the
        // same size, hence plain point sampling.
        m_converter =
            sws_getCachedContext(m_converter, frame.width, frame.height, AVPixelFormat(frame.format), frame.width,
                                 frame.height, AVPixelFormat(target), SWS_POINT, nullptr, nullptr, nullptr);
        if (m_converter == nullptr)
            return dvrImage();
        std::uint8_t* planes[4] = {};
        int linesizes[4] = {};
        for (unsigned plane = 0; plane < 4; ++plane) {
            planes[plane] = writablePlane(result, plane);
            linesizes[plane] = planes[plane] != nullptr ? result.getLinesize(plane) : 0;
        }
        // sws_scale returns the number of rows written; fewer than the full height counts as
        // failure.
        if (sws_scale(m_converter, frame.data, frame.linesize, 0, frame.height, planes, linesizes) != frame.height)
            return dvrImage();
        return result;
    }
    for (unsigned plane = 0; plane < unsigned(dvr::getPlaneCount(layout.format)); ++plane) {
        if (writablePlane(result, plane) == nullptr || frame.data[plane] == nullptr)
            return dvrImage();
        int const rowBytes = dvr::getLineSize(layout.format, frame.width, plane);
        // Copied row by row because the two line sizes may differ; the padding at the row ends is
        // left out.
        for (int row = 0; row < result.getPlaneHeight(plane); ++row)
            std::memcpy(writablePlane(result, plane) + std::ptrdiff_t(row) * result.getLinesize(plane),
                        frame.data[plane] + std::ptrdiff_t(row) * frame.linesize[plane], std::size_t(rowBytes));
    }
    return result;
}

// Sends one frame and takes out every packet the encoder has ready, which may be none or several.
// A null frame starts the flush at the end of a stream. Packets received before a failure stay in
// the list, which owns them.
bool dvrCodec_ffmpeg::sendFrame(AVCodecContext* context, AVFrame* frame, Packets& packets)
{
    int const sent = avcodec_send_frame(context, frame);
    // Flushing an encoder that was flushed before gives AVERROR_EOF, which is accepted so that its
    // remaining packets are still collected.
    if (sent < 0 && !(frame == nullptr && sent == AVERROR_EOF))
        return false;
    while (true) {
        AVPacket* packet = av_packet_alloc();
        if (packet == nullptr)
            return false;
        int const result = avcodec_receive_packet(context, packet);
        if (result < 0) {
            av_packet_free(&packet);
            // EAGAIN means the encoder wants another frame, and AVERROR_EOF that a flush is
            // complete: both are the normal end of the loop.
            return result == AVERROR(EAGAIN) || result == AVERROR_EOF;
        }
        packets.list.push_back(packet);
    }
}

// The flag decides who adapts to whom: with forMuxing the encoder's size is fixed and the picture
// is scaled to it, otherwise the encoder is reopened at the picture's size.
bool dvrCodec_ffmpeg::encodePicture(dvrImage const& source, bool forMuxing, Packets& packets)
{
    dvrImage picture = source;
    if (forMuxing) {
        if (m_encoder == nullptr)
            return false;
        if (picture.getWidth() != unsigned(m_encoder->width) || picture.getHeight() != unsigned(m_encoder->height))
            picture = picture.transform(unsigned(m_encoder->width), unsigned(m_encoder->height), false, std::nullopt,
                                        false, false, true);
    } else if (m_encoder == nullptr || picture.getWidth() != unsigned(m_encoder->width) ||
               picture.getHeight() != unsigned(m_encoder->height)) {
        // The second test is needed because init succeeds for a codec that has just the decoder
        // role and leaves m_encoder null.
        if (!init(picture.getWidth(), picture.getHeight()) || m_encoder == nullptr)
            return false;
    }
    std::optional<dvr::PixelFormat> const format = dvr::fromFfmpegFormat(m_encoder->pix_fmt);
    if (!picture.isOk() || !format)
        return false;
    // convertForEncoder fills m_encodeFrame itself when it succeeds, and then this block is
    // skipped. It is entered for a picture already in the right format and for all that the fast
    // way refuses.
    if (picture.getPixelFormat() == *format || !convertForEncoder(picture)) {
        picture = picture.convert(*format);
        if (!picture.isOk())
            return false;
        av_frame_unref(m_encodeFrame);
        m_encodeFrame->format = m_encoder->pix_fmt;
        m_encodeFrame->width = int(picture.getWidth());
        m_encodeFrame->height = int(picture.getHeight());
        for (unsigned plane = 0; plane < unsigned(dvr::getPlaneCount(*format)); ++plane) {
            // The frame borrows the picture's planes and holds no buffer reference, so libavcodec
            // copies the data on sending and the local picture may go afterwards.
            m_encodeFrame->data[plane] = writablePlane(picture, plane);
            m_encodeFrame->linesize[plane] = picture.getLinesize(plane);
        }
    }
    // Stamped in the encoder's own time base (frames); packets are moved to the stream's on writing.
    m_encodeFrame->pts = forMuxing ? m_muxedFrames++ : m_encodedFrames++;
    bool const sent = sendFrame(m_encoder, m_encodeFrame, packets);
    av_frame_unref(m_encodeFrame);
    return sent;
}

// Fast conversion from the four packed RGB layouts straight into m_encodeFrame. False is no final
// failure, as encodePicture then converts through the picture's own convert.
bool dvrCodec_ffmpeg::convertForEncoder(dvrImage const& picture)
{
    dvr::PixelFormat const from = picture.getPixelFormat();
    if (from != dvr::RGB24 && from != dvr::RGB32 && from != dvr::BGR24 && from != dvr::BGR32)
        return false;
    int const width = int(picture.getWidth());
    int const height = int(picture.getHeight());
    // Chroma from every pixel's colour rather than from pairs averaged first: the same colours within
    // the rounding, in half the time through libswscale's vector input code.
    m_encodeConverter =
        sws_getCachedContext(m_encodeConverter, width, height, AVPixelFormat(dvr::toFfmpegFormat(from)), width, height,
                             m_encoder->pix_fmt, dvr::scaleAlgorithm() | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr);
    if (m_encodeConverter == nullptr)
        return false;
    av_frame_unref(m_encodeFrame);
    m_encodeFrame->format = m_encoder->pix_fmt;
    m_encodeFrame->width = width;
    m_encodeFrame->height = height;
    // A new buffer per frame: the encoder may still hold the last one.
    if (av_frame_get_buffer(m_encodeFrame, 0) < 0)
        return false;
    // Packed RGB has all its colours in one plane, so the other three entries stay empty.
    std::uint8_t const* const planes[4] = {picture.getPlane(0), nullptr, nullptr, nullptr};
    int const linesizes[4] = {picture.getLinesize(0), 0, 0, 0};
    if (sws_scale(m_encodeConverter, planes, linesizes, 0, height, m_encodeFrame->data, m_encodeFrame->linesize) !=
        height) {
        av_frame_unref(m_encodeFrame);
        return false;
    }
    return true;
}

bool dvrCodec_ffmpeg::encode(dvrImage const& picture, dvrDynamicBuffer<unsigned char>& output, bool* keyframe)
{
    // Refused while m_output is set, as encodePicture could otherwise reopen m_encoder at the size
    // of this picture.
    if (m_output != nullptr)
        return false;
    Packets packets;
    if (!encodePicture(picture, false, packets))
        return false;
    bool key = false;
    // One call may yield packets of earlier pictures, which are joined in order; keyframe is true
    // if one of them is a keyframe. With no packet the call still succeeds, appends nothing and
    // reports false there.
    for (AVPacket const* packet : packets.list) {
        output.append(packet->data, unsigned(packet->size));
        key = key || (packet->flags & AV_PKT_FLAG_KEY) != 0;
    }
    if (keyframe != nullptr)
        *keyframe = key;
    return true;
}
