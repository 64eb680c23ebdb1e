// The live and recorded video streaming requests: passing frames through from a camera's frame ring
// or encoding its current picture again at the client's view size.
#include "server/video_requests.h"

#include "codecs/codec.h"
#include "devices/camera.h"
#include "devices/camera_compressed.h"
#include "devices/camera_compressed_recorder.h"
#include "devices/frame_ring.h"
#include "image/image.h"
#include "image/image_settings.h"
#include "image/motion_buffer.h"
#include "objects/core_services.h"
#include "objects/setting_set.h"
#include "protocol/response_frame.h"
#include "runtime/dynamic_buffer.h"
#include "runtime/login_state.h"
#include "runtime/shared_object.h"
#include "server/camera_server.h"
#include "server/server_thread.h"
#include "tools/parameter_string.h"
#include "users/directory.h"
#include "users/user.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

using Mode = dvrServerRequest_getvideorecording::Mode;

// Length of the packed motion mask that follows each picture. The byte count in a chunk's header
// line includes it, so a picture of 5000 bytes is announced as 5198.
constexpr std::size_t motionBytes = 198;
// Room in front of a re-encoded picture for its header line: a codec word of up to 6 characters, two
// 5-digit sizes, a 10-digit byte count, three spaces and CR LF take 31 bytes.
constexpr std::size_t headerRoom = 39;

// A whole non-negative decimal number in 32 bits, read in the C locale with nothing behind it.
std::optional<std::uint32_t> wholeNumber(std::string const& text)
{
    // Checked before the conversion because strtoull itself accepts leading blanks and a sign, and
    // would turn "-1" into a huge positive number.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    // strtoull sets errno only on failure, so a value left by an earlier call would make a good
    // number look bad.
    errno = 0;
    unsigned long long const value = std::strtoull(text.c_str(), nullptr, 10);
    // Values past 64 bits show up in errno, those between 32 and 64 bits in the comparison:
    // "4294967296" gives no number, "4294967295" does.
    if (errno != 0 || value > UINT32_MAX)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// The integer setting of the recorder's server device; 0 without one.
int serverSetting(dvr::UString const& name)
{
    dvrSharedObject<dvrObject> const server = dvr::directory().deviceByType(dvr::US("server"));
    if (!server || !server->getSettingSet()->has(name))
        return 0;
    return server->getSettingSet()->getI(name);
}

// Whether the calling thread's login may watch the camera: the right to the camera, and for a camera
// of a legacy access group (groupKey names the setting) a user that the group allows.
bool mayWatch(dvrCamera const& camera, dvr::UString const& groupKey)
{
    if (!dvr::loginHasCamRights(camera.getName()))
        return false;
    dvrSettingSet const& settings = *camera.getSettingSet();
    if (!settings.has(groupKey) || settings.getI(groupKey) == 0)
        return true;
    dvrSharedObject<dvrUser> const user = dvrUser::getLoggedIn(dvr::LoginState::current());
    return user && user->hasRights(camera);
}

dvr::ServerRequestAdder const videoAdder("getvideo", [](dvrServerThread* connection, std::string const& text) {
    return new dvrServerRequest_getvideo(connection, text);
});
dvr::ServerRequestAdder const recordingAdder("getrecording", [](dvrServerThread* connection, std::string const& text) {
    return new dvrServerRequest_getrecording(connection, text);
});

} // namespace

// Word 1 is the camera index and each later word holds parameters, as in "getrecording 1
// viewwidth=320 codec=MJPG". The numeric options are read once here; "codec" and "keyrate" are
// looked up again whenever an encoder may have to be made.
dvrServerRequest_getvideorecording::dvrServerRequest_getvideorecording(dvrServerThread* connection,
                                                                       std::string const& text, Mode mode)
    : dvrServerRequest(connection, text), m_mode(mode), m_right(dvr::UString::fromASCII(mode == Mode::Live ? "c_live" : "c_rec"))
{
    std::string const number = getParam(1);
    char* end = nullptr;
    errno = 0;
    long const read = std::strtol(number.c_str(), &end, 10);
    // The whole word must be a number that fits an int; otherwise, as with "1x", m_cameraNumber
    // keeps its initial value.
    if (!number.empty() && errno == 0 && *end == '\0' && read >= INT32_MIN && read <= INT32_MAX)
        m_cameraNumber = static_cast<int>(read);
    // Words are merged in order, so a key given twice keeps its last value. The first empty word
    // ends the reading.
    for (std::size_t i = 2; i < wordCount() && !getParam(i).empty(); ++i) {
        std::map<dvr::UString, dvr::UString> entries;
        dvr::parseParameterString(getParam(i), entries);
        for (auto const& [key, value] : entries)
            m_parameters[key.getUTF8()] = value.getUTF8();
    }
    m_viewWidth = option("viewwidth");
    m_viewHeight = option("viewheight");
    m_quality = option("quality");
    m_motionOnly = option("motiononly");
    m_motionInterval = option("motioninterval");
    m_motionPreframes = option("motionpreframes");
    m_multipleFrames = option("multipleframes");
    // Starts with the motion window open for 5 seconds, counted in whole seconds, so a motion-only
    // stream shows pictures at first even when nothing moves.
    m_motionWindowEnd = dvrTime::now().toMilliSeconds() / 1000 + 5;
}

dvrServerRequest_getvideorecording::~dvrServerRequest_getvideorecording() = default;

// A missing key and a malformed value look the same to the callers: "quality=high" counts as no
// quality given.
std::optional<std::uint32_t> dvrServerRequest_getvideorecording::option(char const* key) const
{
    auto const found = m_parameters.find(key);
    return found != m_parameters.end() ? wholeNumber(found->second) : std::nullopt;
}

// Builds a line such as "MJPG 330 250 5198" with CR LF behind it. The size passed in must already
// include the motion mask.
std::string dvrServerRequest_getvideorecording::createHeader(char const* codec, unsigned width, unsigned height,
                                                             std::size_t size)
{
    return std::string(codec != nullptr ? codec : "") + " " + std::to_string(width) + " " + std::to_string(height) +
           " " + std::to_string(size) + "\r\n";
}

void dvrServerRequest_getvideorecording::process()
{
    // Each run starts without the last one's state. The frame held for the previous reply is let
    // go without copying, since that reply is dropped too.
    m_passedThrough = false;
    keepWhole(false);
    resetReply();
    if (!dvr::loginHasRights(m_right)) {
        // One answer only; later runs send nothing until the client deletes the request. (The
        // scheduling fields belong to the connection thread, so the run cannot end the request.)
        if (m_denied)
            hasResponse = false;
        else
            appendReply(dvr::protocol::accessDenied);
        m_denied = true;
        return;
    }
    processLiveRec();
}

void dvrServerRequest_getvideorecording::processLiveRec()
{
    // Only the places that complete a chunk set this to true, so every early return below and in
    // the two sending methods sends nothing.
    hasResponse = false;
    // The number indexes the camera list this connection was sent; a recording is the playback
    // camera of the connection's view for that camera, whose rights are the recorded camera's.
    if (m_cameraNumber < 0)
        return;
    auto const index = static_cast<unsigned>(m_cameraNumber);
    dvrSharedObject<dvrCamera_server> const wrapper = connection()->getServerCam(index, m_mode == Mode::Recording);
    dvrSharedObject<dvrCamera> const camera = wrapper ? wrapper->getLocalCam() : dvrSharedObject<dvrCamera>();
    if (m_mode == Mode::Recording) {
        dvrSharedObject<dvrCamera_server> const live = connection()->getServerCam(index, false);
        dvrSharedObject<dvrCamera> const recorded = live ? live->getLocalCam() : dvrSharedObject<dvrCamera>();
        if (!recorded || !mayWatch(*recorded, m_groupKey))
            return;
    }
    // A recording had its rights checked above on the recorded camera, so here only a live camera
    // is checked.
    if (!camera || (m_mode == Mode::Live && !mayWatch(*camera, m_groupKey)))
        return;
    // The capture and resolution requests belong to one camera. They are renewed when the index
    // leads to a different camera, not on every run.
    if (m_resolutionCamera != camera.operator->())
        refreshStreamRequests(camera.operator->());
    // Passing through needs a frame ring, which is taken from the recorder type. A compressed
    // camera of another type is encoded again even when shouldReencode says no.
    if (!shouldReencode(*camera) && dynamic_cast<dvrCamera_compressed_recorder*>(camera.operator->()) != nullptr) {
        if (m_ringCamera.get() != camera) {
            m_ringCamera = camera;
            connection()->watchFrames(dynamic_cast<dvrCamera_compressed_recorder&>(*camera).frameRing().newFrames());
        }
        passThrough(*camera);
        // Set even when no new frame was found, because readiness can then answer from the ring
        // position.
        m_passedThrough = true;
    } else {
        reencode(*camera);
    }
}

// After a run that passed frames through, the ring tells whether a frame follows the last one
// sent. A re-encoding run has no ring position, so it answers Unknown, as does a ring camera that
// is no longer there.
dvrServerRequest::Readiness dvrServerRequest_getvideorecording::readiness()
{
    if (!m_passedThrough)
        return Readiness::Unknown;
    dvrSharedObject<dvrCamera> const camera = m_ringCamera.get();
    auto* const recorder = dynamic_cast<dvrCamera_compressed_recorder*>(camera.operator->());
    if (recorder == nullptr)
        return Readiness::Unknown;
    return recorder->frameRing().hasNext(m_lastFrameNumber) ? Readiness::Ready : Readiness::Idle;
}

// The checks run from strongest to weakest: a camera without compressed frames must be encoded,
// "avoidrecompress" then overrules size and quality, and a given quality decides when the view
// size does not.
bool dvrServerRequest_getvideorecording::shouldReencode(dvrCamera& camera) const
{
    if (dynamic_cast<dvrCamera_compressed*>(&camera) == nullptr)
        return true;
    // Nothing asks for another picture: the frames pass through whatever the setting says.
    if (!m_viewWidth && !m_viewHeight && !m_quality)
        return false;
    if (serverSetting(dvr::US("avoidrecompress")) != 0)
        return false;
    if (!m_viewWidth && !m_viewHeight)
        return m_quality.has_value();
    dvrImage const picture = camera.getImage();
    unsigned const width = picture.isOk() ? picture.getWidth() : 0;
    unsigned const height = picture.isOk() ? picture.getHeight() : 0;
    // Re-encoding for size starts at half the picture or less. For a picture 1280 wide, a view
    // width of 640 asks for it, while 800 passes the frames through unless the height or a quality
    // asks for it.
    if (m_viewWidth && *m_viewWidth <= width / 2)
        return true;
    if (m_viewHeight && *m_viewHeight <= height / 2)
        return true;
    return m_quality.has_value();
}

// The camera must be a dvrCamera_compressed_recorder, which processLiveRec has checked; the
// reference cast throws for any other type.
void dvrServerRequest_getvideorecording::passThrough(dvrCamera& camera)
{
    auto& recorder = dynamic_cast<dvrCamera_compressed_recorder&>(camera);
    // Forgetting the encoder and the last picture time lets a later return to re-encoding begin
    // with a new encoder and not skip its first picture as already sent.
    if (m_encoder) {
        m_encoder.reset();
        m_lastPictureTime.reset();
        m_encoderWidth = -1;
        m_encoderHeight = -1;
    }
    // Room for the response line, so that the sender writes the frames in one call.
    if (responseSize() == 0)
        leaveGap(dvr::protocol::maxResponseHeaderBytes);
    // Sends a single frame without copying its picture: only the header line goes into the reply,
    // and outsidePieces supplies the rest.
    if (m_shared && !m_multipleFrames) {
        std::optional<dvrFrameRing::SharedFrame> const shared = recorder.frameRing().getLastShared(m_lastFrameNumber);
        if (!shared || !shared->handle || shared->record.size == 0 || shared->record.data == nullptr ||
            shared->record.sequence == m_lastFrameNumber)
            return;
        dvrCompressedFrame const& frame = shared->record;
        m_lastFrameNumber = frame.sequence;
        appendReply(createHeader(dvrCodec::getIdentifier(frame.codec), frame.width, frame.height,
                                 std::size_t{frame.size} + motionBytes));
        // m_outsidePayload points into the frame's memory, so the handle has to be kept as long as
        // the view. The mask is copied because the record ends with this call.
        m_outsideFrame = shared->handle;
        m_outsidePayload = std::string_view(reinterpret_cast<char const*>(frame.data), frame.size);
        std::memcpy(m_outsideMask.data(), frame.motion.data(), motionBytes);
        hasResponse = true;
        return;
    }
    for (;;) {
        // Held from getLastBuffer until the frame is copied, since frame->data points at the
        // recorder's memory.
        std::unique_lock<std::mutex> ringLock;
        std::optional<dvrCompressedFrame> const frame = recorder.getLastBuffer(m_lastFrameNumber, ringLock);
        if (!frame || frame->size == 0 || frame->data == nullptr || frame->sequence == m_lastFrameNumber)
            return;
        m_lastFrameNumber = frame->sequence;
        appendReply(createHeader(dvrCodec::getIdentifier(frame->codec), frame->width, frame->height,
                                 std::size_t{frame->size} + motionBytes));
        // Every byte grown is written: the picture, then the mask.
        char* const chunk = growReplyForOverwrite(std::size_t{frame->size} + motionBytes);
        std::memcpy(chunk, frame->data, frame->size);
        std::memcpy(chunk + frame->size, frame->motion.data(), motionBytes);
        hasResponse = true;
        // Assigning an empty lock releases the ring before checkForAbort and the next turn, which
        // takes the lock anew.
        ringLock = std::unique_lock<std::mutex>();
        if (!m_multipleFrames || checkForAbort())
            return;
    }
}

// Picture first, then mask, the same order as in the copied chunk, so the client receives the same
// bytes either way.
dvrServerRequest::OutsidePieces dvrServerRequest_getvideorecording::outsidePieces() const
{
    if (!m_outsideFrame)
        return {};
    return {m_outsidePayload, std::string_view(reinterpret_cast<char const*>(m_outsideMask.data()), motionBytes)};
}

// With copyIntoReply the picture and mask are appended behind the header already in the reply,
// which then no longer depends on the ring's frame. The copy must come before the handle is
// dropped.
void dvrServerRequest_getvideorecording::keepWhole(bool copyIntoReply)
{
    if (!m_outsideFrame)
        return;
    if (copyIntoReply) {
        char* const chunk = growReplyForOverwrite(m_outsidePayload.size() + motionBytes);
        std::memcpy(chunk, m_outsidePayload.data(), m_outsidePayload.size());
        std::memcpy(chunk + m_outsidePayload.size(), m_outsideMask.data(), motionBytes);
    }
    m_outsideFrame = dvrCompressedFrameHandle();
    m_outsidePayload = {};
}

// Takes the camera's current picture, leaves it out if motion or time says so, shrinks it towards
// the view size, encodes it and puts the header in front last.
void dvrServerRequest_getvideorecording::reencode(dvrCamera& camera)
{
    // The ring position means nothing while pictures are encoded, so a later pass-through starts
    // afresh.
    m_lastFrameNumber = 0;
    dvrImage picture = camera.getPictureToShow();
    dvrMotion const motion = camera.motion().getMotion();
    std::int64_t const now = dvrTime::now().toMilliSeconds() / 1000;

    // Applies only once an MJPG encoder exists, so the first picture is not held back and other
    // codecs are not filtered.
    if (m_motionOnly && *m_motionOnly != 0 && m_encoder && m_encoder->getType() == dvrCodec::MJPG) {
        if (motion) {
            unsigned char const* const packed = motion->getPacked();
            // A set bit in the mask moves the window's end. With motionpreframes=3, motion at
            // second 1000 keeps it open for 1001 and 1002, and it closes at 1003.
            if (std::any_of(packed, packed + motionBytes, [](unsigned char byte) { return byte != 0; }))
                m_motionWindowEnd = now + m_motionPreframes.value_or(0);
        }
        if (now >= m_motionWindowEnd) {
            // Outside the window a picture still goes out now and then. With motioninterval=10 and
            // the last one at second 1000, the next is allowed at 1011.
            if (now - m_lastIntervalSend <= static_cast<std::int64_t>(m_motionInterval.value_or(0)))
                return;
            m_lastIntervalSend = now;
        }
    }

    if (!picture.isOk()) {
        m_lastPictureTime.reset();
        return;
    }
    // The same time means the same picture. One without a time is not skipped. The time is stored
    // before encoding, so a picture that fails to encode is not tried again.
    if (picture.getTime() && m_lastPictureTime && picture.getTime()->toMilliSeconds() == m_lastPictureTime->toMilliSeconds())
        return;
    m_lastPictureTime = picture.getTime();

    // The rate follows the request's interval: 40 ms gives 25, 3000 ms is raised to 1, and no
    // interval gives 30. A lower measured camera rate replaces it, with 12.5 cut to 12.
    int fps = interval > 0 ? std::max(1, 1000 / interval) : 30;
    float const measured = camera.getStatus().fps.get();
    if (measured >= 1.0f && measured < static_cast<float>(fps))
        fps = static_cast<int>(measured);

    if (m_viewWidth && m_viewHeight && *m_viewWidth > 0 && *m_viewHeight > 0) {
        if (dvr::useHalfRes())
            picture = picture.halveUntilMin(*m_viewWidth, *m_viewHeight);
        double const width = picture.getWidth();
        double const height = picture.getHeight();
        // One side over the limit is enough. For a 320 x 240 view the limits are 416 and 312, so
        // 330 x 250 stays as it is and 660 x 500 is scaled.
        if (width > 1.3 * *m_viewWidth || height > 1.3 * *m_viewHeight)
            picture = picture.transform(*m_viewWidth, *m_viewHeight, true, std::nullopt, false, false, false);
    }
    if (!picture.isOk() || picture.getWidth() == 0 || picture.getHeight() == 0)
        return;
    if (!initEncoderIfNecessary(picture.getWidth(), picture.getHeight(), fps))
        return;

    dvrDynamicBuffer<unsigned char> encoded;
    bool keyframe = false;
    if (!m_encoder->encode(picture, encoded, &keyframe) || encoded.getSize() == 0)
        return;
    // The header needs the encoded size, so room is left first and the line is put in front once
    // the size is known.
    leaveGap(headerRoom);
    appendReply(std::string_view(reinterpret_cast<char const*>(encoded.getBuffer()), encoded.getSize()));
    // Stays all zero without motion data, so the chunk keeps the length its header announces.
    std::array<unsigned char, motionBytes> mask{};
    if (motion)
        std::memcpy(mask.data(), motion->getPacked(), motionBytes);
    appendReply(std::string_view(reinterpret_cast<char const*>(mask.data()), motionBytes));
    std::string const header = createHeader(m_encoder->getIdentifier(), picture.getWidth(), picture.getHeight(),
                                            std::size_t{encoded.getSize()} + motionBytes);
    // A chunk without its header could not be read by the client, so the whole reply is dropped.
    if (!prependReply(header)) {
        resetReply();
        hasResponse = false;
        return;
    }
    hasResponse = true;
}

// Keeps the encoder while codec and size match and the frame rate is close, since a new one is
// costly to the stream's continuity. An encoder running at 25 stays for rates from 21 to 30 and is
// replaced at 20 or 31.
bool dvrServerRequest_getvideorecording::initEncoderIfNecessary(unsigned width, unsigned height, int fps)
{
    auto const codec = m_parameters.find("codec");
    dvrCodec::Type type = codec != m_parameters.end() ? dvrCodec::getType(codec->second) : dvrCodec::UNKNOWN_CODEC;
    if (type == dvrCodec::UNKNOWN_CODEC)
        type = dvrCodec::MPEG4;

    if (m_encoder) {
        int const rate = m_encoder->getFrameRate();
        double const ratio = rate == 0 || fps == 0 ? 1.0 : static_cast<double>(rate) / fps;
        if (ratio >= 0.8333333 && ratio <= 1.2 && m_encoderWidth == static_cast<int>(width) &&
            m_encoderHeight == static_cast<int>(height) && m_encoder->getType() == type)
            return true;
        m_encoder.reset();
    }
    std::unique_ptr<dvrCodec> encoder = dvrCodec::create(dvrCodec::ENCODER, type);
    // A type that cannot encode falls back to the default type rather than ending the stream.
    if (!encoder && type != dvrCodec::MPEG4)
        encoder = dvrCodec::create(dvrCodec::ENCODER, dvrCodec::MPEG4);
    if (!encoder)
        return false;
    std::optional<std::uint32_t> const keyrate = option("keyrate");
    std::optional<std::uint32_t> const quality = option("quality");
    int const connectionKeyrate = connection() != nullptr ? connection()->connectionSession().keyframeRate.load() : 25;
    int const connectionQuality = connection() != nullptr ? connection()->connectionSession().quality.load() : 50;
    // Missing or out-of-range values fall back to the connection's settings. These are read only
    // when an encoder is made, so a later change there waits for the next one.
    encoder->setKeyframeRate(keyrate && *keyrate >= 1 && *keyrate <= INT32_MAX ? static_cast<int>(*keyrate)
                                                                               : connectionKeyrate);
    encoder->setQuality(quality && *quality >= 1 && *quality <= 100 ? static_cast<int>(*quality) : connectionQuality);
    encoder->setFrameRate(fps);
    if (!encoder->init(width, height))
        return false;
    // Stored only after init succeeded, so m_encoder is either empty or ready to use; after a
    // failure the next picture tries again.
    m_encoder = std::move(encoder);
    m_encoderWidth = static_cast<int>(width);
    m_encoderHeight = static_cast<int>(height);
    return true;
}

void dvrServerRequest_getvideorecording::refreshStreamRequests(dvrCamera* camera)
{
    m_resolutionCamera = camera;
    // Cleared first, so that a request made for the former camera does not remain when the new one
    // gets none.
    m_resolutionRequest = dvr::RequestHandle();
    m_captureRequest = camera != nullptr ? camera->requestCapture() : dvr::RequestHandle();
    if (camera != nullptr && m_viewWidth && m_viewHeight && serverSetting(dvr::US("avoidrecompress")) == 0)
        m_resolutionRequest = camera->viewers().requestResolution(static_cast<int>(*m_viewWidth), static_cast<int>(*m_viewHeight));
}
