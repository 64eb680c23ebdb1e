// Rendered view streams: their subsessions and frame sources.
#include "rtspserver/view_media.h"

#include "audio/audio_clip.h"
#include "cameras/playback_camera.h"
#include "core/core.h"
#include "devices/camera.h"
#include "devices/camera_viewers.h"
#include "image/logo_picture.h"
#include "objects/setting_set.h"
#include "playback/session.h"
#include "playback/view.h"
#include "rtspserver/rtsp_server_device.h"
#include "rtspserver/stream_names.h"
#include "users/user.h"

#include <wx/debug.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// The pause, in microseconds, before a source that had no frame asks itself again: 20 ms.
constexpr std::int64_t retryMicros = 20000;
// The most audio that goes into one packet. At the 8000 bytes a second of telephone mu-law, 1400
// bytes are 175 ms of sound.
constexpr std::size_t audioPacketBytes = 1400;
// A mu-law sample of zero level.
constexpr unsigned char mulawSilence = 0xff;

// Frames per second that can pace a stream: below 1 counts as 25, above 60 as 60.
int usableFps(int fps)
{
    // The lower bound also keeps 1000 / m_fps from dividing by zero; at the upper bound a frame
    // still lasts 16 whole milliseconds.
    return fps < 1 ? 25 : std::min(fps, 60);
}

// The recorder's logo, or a black 160 x 120 picture when there is none.
dvrImage logoOrBlack()
{
    dvrImage logo = dvr::service<dvr::LogoPicture>().logo();
    if (logo.isOk())
        return logo;
    dvrImage black(160, 120, dvr::PixelFormat::RGB24, std::nullopt, 1);
    // Cleared row by row, because a row may take more memory than its 160 * 3 = 480 bytes of
    // pixels.
    for (unsigned y = 0; y < 120; ++y)
        std::memset(const_cast<std::uint8_t*>(black.getPlane(0)) + y * black.getLinesize(0), 0, 160 * 3);
    return black;
}

// Finds the live camera behind a playback camera by its recording device and channel. The handle
// is empty when there is no core, and callers pass over such a camera.
dvrSharedObject<dvrCamera> liveCameraOf(dvrCamera_viewer const& viewer)
{
    if (g_core == nullptr)
        return {};
    return g_core->devices().findCamera(viewer.getRecordDeviceID(), viewer.getRecordChannel());
}

} // namespace

// ---- sources ----

ViewFramedSource::ViewFramedSource(RTSPUsageEnvironment& env, dvrSharedObject<dvrUser> const& user,
                                   dvrSharedObject<dvrView> view, math::Size_template<int> const& size, bool audio)
    : rtsp::FrameSource(env), m_view(std::move(view)), m_rtspEnv(env), m_user(user)
{
    // This size is what the cameras are asked to deliver, not what is encoded. -1 on either side
    // replaces both sides, giving 640 x 480.
    int const width = size.GetWidth() != -1 && size.GetHeight() != -1 ? size.GetWidth() : 640;
    int const height = size.GetWidth() != -1 && size.GetHeight() != -1 ? size.GetHeight() : 480;
    // Reads m_view because view has been moved from by now. The requests are made once, for the
    // cameras that the view shows at this moment.
    if (auto const cameras = m_view ? m_view->getCameras() : dvrSharedObject<dvrView::CameraList const>()) {
        for (dvrView::Camera const& shown : *cameras) {
            dvrSharedObject<dvrCamera_viewer> const viewer = shown.dynamicCast<dvrCamera_viewer>();
            if (!viewer)
                continue;
            ViewAndHandles entry;
            // A request lasts as long as its handle, so the handles are kept in the entry until
            // the source is destroyed.
            entry.handles.push_back(viewer->viewers().requestFocus());
            entry.handles.push_back(viewer->viewers().requestResolution(width, height));
            // Without a request the playback camera reads no audio rows, and its audio stays empty.
            if (audio)
                entry.handles.push_back(viewer->requestAudioBuffering());
            entry.camera = viewer;
            m_requests.push_back(std::move(entry));
        }
    }
}

ViewFramedSource::~ViewFramedSource()
{
    // The waiting task calls back into this object, so it has to go before anything else is taken
    // apart.
    envir().taskScheduler().unscheduleDelayedTask(m_retry);
    // The requests end here; the cameras and the view, whose last handles join threads, go to the
    // reaper.
    for (ViewAndHandles& entry : m_requests) {
        entry.handles.clear();
        m_rtspEnv.reaper().release(entry.camera);
    }
    // The entries' camera handles have been given to the reaper by now, so clearing the list does
    // not end a camera on this thread.
    m_requests.clear();
    m_rtspEnv.reaper().release(m_view);
}

void ViewFramedSource::setPlaybackState(int state)
{
    if (m_view)
        m_view->setPlaybackState(state);
}

void ViewFramedSource::seekTo(dvrTime const& time)
{
    if (m_view)
        m_view->seekTo(time);
}

// Reads the setting at each call, so a change reaches streams that are already running.
bool ViewFramedSource::requireAuth() const
{
    dvrSettingSet const* const settings = m_rtspEnv.settings();
    return settings != nullptr && settings->getI(dvr::US("requireauth")) != 0;
}

// The handle may be empty, for instance when no user was given; callers test it before they ask
// for rights.
dvrSharedObject<dvrUser> ViewFramedSource::user() const
{
    return m_user.get();
}

// Delivers one frame, or puts itself on the scheduler and tries again until there is one. What a
// frame is comes from the derived class's setNextFrame; waiting, truncation and hand-over are the
// same for video and audio.
void ViewFramedSource::doGetNextFrame()
{
    // A retry that leads here has fired, so its number is no longer one to cancel.
    m_retry = 0;
    // The reader may have stopped asking while the retry was waiting.
    if (!isCurrentlyAwaitingData())
        return;
    unsigned size = 0;
    timeval presentation{};
    unsigned duration = 0;
    if (!setNextFrame(fTo, fMaxSize, size, presentation, duration)) {
        m_retry = envir().taskScheduler().scheduleDelayedTask(retryMicros, [this] { doGetNextFrame(); });
        return;
    }
    // size is the frame's full length even where less was copied: 70000 bytes into room for 60000
    // give a frame of 60000 and 10000 truncated.
    fFrameSize = std::min(size, fMaxSize);
    fNumTruncatedBytes = size - fFrameSize;
    fPresentationTime = presentation;
    fDurationInMicroseconds = duration;
    // Comes last, because it tells the reader that the fields set above are ready.
    afterGetting(this);
}

// Without this a pending retry would go on looking for a frame that nobody asked for.
void ViewFramedSource::doStopGettingFrames()
{
    envir().taskScheduler().unscheduleDelayedTask(m_retry);
}

// Both sides must be at least 2, or the default size replaces the pair. The resulting m_width and
// m_height serve the encoder, configuration() and the composed pictures alike, which keeps the
// described size and the streamed size the same.
VideoViewFramedSource::VideoViewFramedSource(RTSPUsageEnvironment& env, dvrSharedObject<dvrUser> const& user,
                                             dvrSharedObject<dvrView> view, int fps, math::Size_template<int> const& size,
                                             int quality, bool showTime)
    : ViewFramedSource(env, user, std::move(view), size), m_fps(usableFps(fps)),
      m_width(size.GetWidth() >= 2 && size.GetHeight() >= 2 ? size.GetWidth() : rtspserver::defaultRenderedWidth),
      m_height(size.GetWidth() >= 2 && size.GetHeight() >= 2 ? size.GetHeight() : rtspserver::defaultRenderedHeight),
      m_quality(quality), m_showTime(showTime), m_encoder(dvrCodec::create(dvrCodec::ENCODER, dvrCodec::MPEG4))
{
    if (m_encoder) {
        m_encoder->setQuality(quality);
        m_encoder->init(static_cast<unsigned>(m_width), static_cast<unsigned>(m_height));
    }
}

// Gets the stream's headers by encoding one black picture and cutting them out of the result. It
// uses an encoder of its own, with the same size and quality, so the stream's encoder has not yet
// seen a picture when the first real one comes. An empty result means that no headers could be
// made.
std::vector<unsigned char> VideoViewFramedSource::configuration() const
{
    std::unique_ptr<dvrCodec> const encoder = dvrCodec::create(dvrCodec::ENCODER, dvrCodec::MPEG4);
    if (!encoder)
        return {};
    encoder->setQuality(m_quality);
    auto const width = static_cast<unsigned>(m_width);
    auto const height = static_cast<unsigned>(m_height);
    if (!encoder->init(width, height))
        return {};
    dvrImage black(width, height, dvr::PixelFormat::RGB24, std::nullopt, 1);
    // Row by row, since the line size may exceed the three bytes for each pixel.
    for (unsigned y = 0; y < height; ++y)
        std::memset(const_cast<std::uint8_t*>(black.getPlane(0)) + y * static_cast<unsigned>(black.getLinesize(0)), 0,
                    std::size_t{width} * 3);
    dvrDynamicBuffer<unsigned char> encoded(1024);
    bool keyframe = false;
    if (!encoder->encode(black, encoded, &keyframe) || encoded.getSize() == 0)
        return {};
    return rtsp::Mpeg4EsRtpSink::configOf(encoded.getBuffer(), encoded.getSize());
}

VideoViewFramedSource::~VideoViewFramedSource()
{
    m_encoder.reset();
}

// Takes six hexadecimal digits with or without a leading "#": "#ff8000" gives 255, 128 and 0. Text
// of another length leaves the colour as it was.
void VideoViewFramedSource::setTimeColor(dvr::UString const& colour)
{
    std::string text = colour.getUTF8();
    if (!text.empty() && text[0] == '#')
        text = text.substr(1);
    if (text.size() != 6)
        return;
    int* const parts[] = {&m_red, &m_green, &m_blue};
    for (int i = 0; i < 3; ++i) {
        char* end = nullptr;
        // Cut out as a string of its own, so that strtol cannot run on into the digits of the next
        // component.
        std::string const pair = text.substr(static_cast<std::size_t>(i) * 2, 2);
        long const value = std::strtol(pair.c_str(), &end, 16);
        // A pair that is no hexadecimal number keeps its component.
        if (end == pair.c_str() + 2)
            *parts[i] = static_cast<int>(value);
    }
}

// m_choiceLock guards the camera's name and the enabled flag, which the frame methods copy under
// the same lock. An empty name means no choice, so the view's cameras are all considered.
void VideoViewFramedSource::setCameraName(dvr::UString const& name)
{
    std::lock_guard<std::mutex> const lock(m_choiceLock);
    m_cameraName = name;
}

void VideoViewFramedSource::setEnabled(bool on)
{
    std::lock_guard<std::mutex> const lock(m_choiceLock);
    m_enabled = on;
}

// Composes the next picture into m_composed and leaves it there for setNextFrame to take. False
// means that there is nothing to send now: the picture is not due, the user may not watch, or no
// camera is left to show. doGetNextFrame then asks again later.
bool VideoViewFramedSource::createNextFrame()
{
    // The last picture has not been taken yet, and a new one would replace it unsent.
    if (m_composed.isOk())
        return false;
    // The sink asks once per frame duration; 2 ms of slack keep its timer and the millisecond frame
    // duration from pushing a picture that is due to the next retry, 20 ms later.
    auto const now = std::chrono::steady_clock::now();
    // At 25 frames per second the duration is 1000 / 25 = 40 ms, so a picture is due from 38 ms
    // after the last one.
    if (now - m_lastCompose < std::chrono::milliseconds(1000 / m_fps) - std::chrono::milliseconds(2))
        return false;
    bool const guarded = requireAuth();
    // Asked for anew with each picture, so the checks below follow the user's present rights. Past
    // the next test, viewer is not empty whenever guarded is true, and the loop relies on that.
    dvrSharedObject<dvrUser> const viewer = user();
    if (guarded && (!viewer || !viewer->canDo(dvr::US("c_remote"))))
        return false;
    bool enabled = true;
    dvr::UString cameraName;
    {
        // The choices are copied so that the lock is not held while pictures are fetched and
        // scaled.
        std::lock_guard<std::mutex> const lock(m_choiceLock);
        enabled = m_enabled;
        cameraName = m_cameraName;
    }
    std::vector<dvrImage> pictures;
    if (enabled) {
        dvrSharedObject<dvrSession> const session = m_view->getSession();
        // A view without a session counts as live.
        std::int32_t const state = session ? session->getPlaybackState() : dvrView::s_liveState;
        if (auto const cameras = m_view->getCameras()) {
            for (dvrView::Camera const& shown : *cameras) {
                dvrSharedObject<dvrCamera_viewer> const playback = shown.dynamicCast<dvrCamera_viewer>();
                if (!playback)
                    continue;
                dvrSharedObject<dvrCamera> const live = liveCameraOf(*playback);
                // Skips a camera that has no live counterpart, one the user has no rights to, and
                // one other than the chosen camera. The name compared is the live camera's.
                if (!live || (guarded && !viewer->hasRights(*live)) || (!cameraName.empty() && live->getName() != cameraName))
                    continue;
                bool const isLive = state == dvrView::s_liveState;
                // A user who may see the camera but lacks the right for live or recorded pictures
                // gets the logo in its place, so the camera keeps its position in the grid.
                bool const allowed = !guarded || viewer->canDo(isLive ? dvr::US("c_live") : dvr::US("c_rec"));
                dvrImage picture = allowed ? (isLive ? live->getImage() : playback->getImage()) : dvrImage();
                if (!picture.isOk())
                    picture = logoOrBlack();
                pictures.push_back(picture);
            }
        }
        if (pictures.empty())
            return false;
    } else {
        pictures.push_back(logoOrBlack());
    }
    // Taken together with the pictures, because setNextFrame writes it into the picture later,
    // when the view may have moved on.
    m_pictureTime = m_view->getExactTime();
    // Every picture, the logo's too, at the stream's one size: the description announced it.
    auto const width = static_cast<unsigned>(m_width);
    auto const height = static_cast<unsigned>(m_height);
    // A lone picture of the right size is used as it is, and one whose fitted size fills the whole
    // frame is just scaled. Others, a lone picture of another shape included, go through the grid.
    dvrImage const& first = pictures.front();
    if (pictures.size() == 1 && first.getWidth() == width && first.getHeight() == height) {
        m_composed = first;
    } else if (pictures.size() == 1 && first.fittedSize(width, height, first.getPixelFormat()) ==
                                           math::Size_template<unsigned>(width, height)) {
        m_composed = first.transform(width, height, true, std::nullopt, false, false, false);
    } else {
        // k is the number of cells along each side of the grid: one picture gives 1, four give
        // floor(2 + 0.9) = 2, and five give floor(2.236 + 0.9) = 3.
        unsigned const k = static_cast<unsigned>(std::floor(std::sqrt(static_cast<double>(pictures.size())) + 0.9));
        m_composed = dvrImage::getMultiplexed(pictures, width, height, k, k, dvr::PixelFormat::RGB24, m_pictureTime);
    }
    // Set on success alone, so a failed composition can be tried again at the next call without
    // waiting out a frame duration.
    if (m_composed.isOk())
        m_lastCompose = now;
    return m_composed.isOk();
}

// Takes the composed picture, writes the time on it if asked, and encodes it into the caller's
// buffer. False sends doGetNextFrame into its retry.
bool VideoViewFramedSource::setNextFrame(unsigned char* to, unsigned maxSize, unsigned& frameSize, timeval& presentationTime,
                                         unsigned& durationInMicroseconds)
{
    if (!m_composed.isOk() && !createNextFrame())
        return false;
    dvrImage picture = m_composed;
    // Emptied before encoding, so a picture that fails to encode is dropped and the next call
    // composes a new one.
    m_composed = dvrImage();
    bool enabled = true;
    {
        // Read again, since the stream may have been disabled after the picture was composed; a
        // disabled stream carries no time stamp.
        std::lock_guard<std::mutex> const lock(m_choiceLock);
        enabled = m_enabled;
    }
    if (m_showTime && enabled) {
        std::time_t const seconds = m_pictureTime.secs();
        std::tm fields{};
        // The stamp shows the recorder's local time. The _r form writes into fields and not into a
        // buffer shared between threads.
        localtime_r(&seconds, &fields);
        char text[64];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &fields);
        dvrImage const stamped = picture.addText(18, 2, 20, dvr::UString::fromUTF8(text), dvrImage::Font::RobotoBold,
                                                 static_cast<unsigned>(m_red), static_cast<unsigned>(m_green),
                                                 static_cast<unsigned>(m_blue), 255, false, 0, false);
        // If the text cannot be drawn, the picture goes out without it.
        if (stamped.isOk())
            picture = stamped;
    }
    // The frame is dated by when it is encoded, not by m_pictureTime, so the stream's clock does
    // not jump when the view seeks or plays at another speed.
    m_lastEncode = dvrTime::now();
    if (!m_encoder)
        return false;
    dvrDynamicBuffer<unsigned char> encoded(1024);
    bool keyframe = false;
    if (!m_encoder->encode(picture, encoded, &keyframe) || encoded.getSize() == 0)
        return false;
    presentationTime.tv_sec = m_lastEncode.secs();
    presentationTime.tv_usec = static_cast<long>(m_lastEncode.ms_part()) * 1000;
    // Whole milliseconds: 30 frames per second give 1000 / 30 = 33 and thus 33000 microseconds.
    // createNextFrame divides the same way, so the two agree.
    durationInMicroseconds = static_cast<unsigned>(1000 / m_fps) * 1000u;
    // Copies no more than fits, while frameSize reports the full length, from which doGetNextFrame
    // works out what was cut off.
    std::memcpy(to, encoded.getBuffer(), std::min(encoded.getSize(), maxSize));
    frameSize = encoded.getSize();
    return true;
}

// The size of 0 x 0 differs from the -1 that the base class replaces, so the cameras are asked for
// 0 x 0 and not for 640 x 480. The last argument makes the base request audio buffering.
AudioViewFramedSource::AudioViewFramedSource(RTSPUsageEnvironment& env, dvrSharedObject<dvrUser> const& user,
                                             dvrSharedObject<dvrView> view, unsigned track)
    : ViewFramedSource(env, user, std::move(view), math::Size_template<int>(0, 0), true), m_track(track)
{
    m_buffer.reserve(1024);
}

// Appends one mu-law record, from the first of the view's cameras that has a usable one at its
// current time, to m_buffer. True means that the buffer holds something to send.
bool AudioViewFramedSource::createNextFrame()
{
    bool const guarded = requireAuth();
    dvrSharedObject<dvrUser> const viewer = user();
    // Kept as a member because setNextFrame must tell a user without permission, who gets nothing,
    // from a moment without sound, which gets silence.
    m_allowed = !guarded || (viewer && viewer->canDo(dvr::US("c_remote")));
    if (!m_allowed)
        return false;
    dvrSharedObject<dvrSession> const session = m_view->getSession();
    std::int32_t const state = session ? session->getPlaybackState() : dvrView::s_liveState;
    if (auto const cameras = m_view->getCameras()) {
        for (dvrView::Camera const& shown : *cameras) {
            dvrSharedObject<dvrCamera_viewer> const playback = shown.dynamicCast<dvrCamera_viewer>();
            if (!playback)
                continue;
            if (guarded && (!viewer->hasRights(*playback) ||
                            !viewer->canDo(state == dvrView::s_liveState ? dvr::US("c_live") : dvr::US("c_rec"))))
                continue;
            dvrTime const t = playback->getTime();
            std::optional<std::size_t> frameIndex;
            // Returns the chunk of records around t and sets frameIndex to the record's place
            // within it. The chunk may not be loaded yet, in which case the next camera is tried.
            dvrCamera_viewer::DataHandle const chunk = playback->getAudio(frameIndex, t, m_track, nullptr);
            if (!chunk || !chunk->valid() || !chunk->loaded() || !frameIndex)
                continue;
            std::vector<dvrCamera_viewer::Data::Frame> const frames = chunk->frames();
            auto const buffer = chunk->buffer();
            if (*frameIndex >= frames.size() || !buffer)
                continue;
            dvrCamera_viewer::Data::Frame const& frame = frames[*frameIndex];
            std::optional<audio::AudioClip::Encoding> const encoding = audio::AudioClip::parseFormat(frame.header.codec.data());
            // The sink sends mu-law bytes as they are, so a record in another encoding is passed
            // over.
            if (!encoding || std::strncmp(audio::AudioClip::getFormatString(*encoding), "MLAW", 4) != 0)
                continue;
            // A camera still at the time last sent has nothing new, so it is skipped while
            // m_bufferStart is at most a second old. This keeps one record from being sent again
            // at each retry.
            if (t == m_lastAudioTime && (dvrTime::now() - m_bufferStart).toMilliSeconds() <= 1000)
                continue;
            std::uint32_t const start = frame.payloadPosition();
            std::uint32_t const end = frame.position + frame.recordLength;
            // The copy below reads straight from the chunk's buffer, so a record that ends beyond
            // it, or before its own payload, is skipped.
            if (end > buffer->getSize() || start > end)
                continue;
            m_lastAudioTime = t;
            // The start time belongs to the oldest byte waiting, so it is set only when there was
            // none.
            if (m_buffer.empty())
                m_bufferStart = dvrTime::now();
            m_buffer.insert(m_buffer.end(), buffer->getBuffer() + start, buffer->getBuffer() + end);
            return true;
        }
    }
    return !m_buffer.empty();
}

// Sends the buffer in packets, refilling it when it is empty. A record of 3000 bytes goes out as
// 1400, 1400 and 200.
bool AudioViewFramedSource::setNextFrame(unsigned char* to, unsigned maxSize, unsigned& frameSize, timeval& presentationTime,
                                         unsigned& durationInMicroseconds)
{
    if (m_buffer.empty())
        static_cast<void>(createNextFrame());
    if (m_buffer.empty() && m_allowed && m_view) {
        // No recorded audio at the view's time (live, a gap, a camera that recorded none then): the
        // track goes on with silence, paced like audio, so that a player waiting for its packets
        // goes on too.
        m_bufferStart = dvrTime::now();
        m_buffer.assign(audioPacketBytes, mulawSilence);
    }
    if (m_buffer.empty())
        return false;
    // Already limited to maxSize, so doGetNextFrame finds nothing truncated; the rest stays in the
    // buffer for the next packet.
    frameSize = static_cast<unsigned>(std::min<std::size_t>({m_buffer.size(), audioPacketBytes, maxSize}));
    presentationTime.tv_sec = m_bufferStart.secs();
    presentationTime.tv_usec = static_cast<long>(m_bufferStart.ms_part()) * 1000;
    durationInMicroseconds = static_cast<unsigned>(frameSize * m_microsecondsPerByte);
    std::memcpy(to, m_buffer.data(), frameSize);
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + frameSize);
    // The remaining bytes start where this packet ends. A duration of 175000 microseconds moves
    // the start on by 0 seconds and 175 ms.
    if (!m_buffer.empty())
        m_bufferStart += dvrTime(static_cast<std::int32_t>(durationInMicroseconds / 1'000'000),
                                 static_cast<std::uint16_t>((durationInMicroseconds % 1'000'000) / 1000));
    return true;
}

// ---- subsessions ----

ViewMediaSubsession::ViewMediaSubsession(RTSPUsageEnvironment& env, dvrSharedObject<dvrUser> const& user,
                                         dvrSharedObject<dvrView> view, dvrTime const& startTime, bool ownView)
    : rtsp::OnDemandSubsession(env), m_rtspEnv(env), m_user(user), m_view(std::move(view)), m_startTime(startTime),
      m_ownView(ownView)
{
}

// The view's last handle may join threads when it goes, so it is given to the reaper instead of
// being dropped on this thread.
ViewMediaSubsession::~ViewMediaSubsession()
{
    m_rtspEnv.reaper().release(m_view);
}

// A fixed range for any view: it spans the seconds 0 to 2147483647 and does not say what has been
// recorded.
std::string ViewMediaSubsession::rangeSDPLine() const
{
    return "a=range:clock=19700101T000000Z-20380119T031407Z\r\n";
}

std::optional<std::int64_t> ViewMediaSubsession::parseClockTime(std::string const& text)
{
    // RTSP clock times are UTC: "19961108T142300Z", optionally with a fraction of a second.
    std::tm fields{};
    char t = 0;
    // 15 is the length of "19961108T142300". The field widths split the run of digits, and all
    // seven values have to be read; what follows the seconds, such as a fraction or the "Z", is
    // not looked at.
    if (text.size() < 15 || std::sscanf(text.c_str(), "%4d%2d%2d%c%2d%2d%2d", &fields.tm_year, &fields.tm_mon, &fields.tm_mday,
                                        &t, &fields.tm_hour, &fields.tm_min, &fields.tm_sec) != 7 ||
        t != 'T')
        return std::nullopt;
    // A second of 60 is let through for leap seconds.
    if (fields.tm_mon < 1 || fields.tm_mon > 12 || fields.tm_mday < 1 || fields.tm_mday > 31 || fields.tm_hour > 23 ||
        fields.tm_min > 59 || fields.tm_sec > 60)
        return std::nullopt;
    // The tm structure counts years from 1900 and months from 0, so January 2024 is 124 and 0.
    fields.tm_year -= 1900;
    fields.tm_mon -= 1;
    // timegm reads the fields as UTC, where mktime would apply the recorder's time zone.
    return static_cast<std::int64_t>(timegm(&fields));
}

// Moves the view only if it is this session's own; a published one stays where it is for its other
// users. A start that cannot be read leaves the position alone, and the end of the range is not
// used.
void ViewMediaSubsession::seekStreamSource(rtsp::FrameSource*, std::string& absStart, std::string&)
{
    if (!m_ownView || !m_view)
        return;
    std::optional<std::int64_t> const seconds = parseClockTime(absStart);
    if (!seconds)
        return;
    // Tested in 64 bits before the cast; a second outside 0 to 2147483646 becomes -1, as in
    // renderOptions.
    std::int64_t const value = *seconds < 0 || *seconds >= 2147483647LL ? -1 : *seconds;
    m_view->seekTo(dvrTime(static_cast<std::int32_t>(value), 0));
}

// Leaves the scale as the client asked for it, so no scale is corrected here, even for a published
// view that will not follow it.
void ViewMediaSubsession::testScaleFactor(float&) {}

void ViewMediaSubsession::setStreamSourceScale(rtsp::FrameSource*, float scale)
{
    // NaN and infinity have no integer value, so they are turned away before the scale becomes a
    // playback state. A scale of 2 becomes state 2.
    if (!m_ownView || !m_view || !std::isfinite(scale))
        return;
    float const bounded = std::max(-2147483647.0f, std::min(2147483647.0f, scale));
    m_view->setPlaybackState(static_cast<int>(bounded));
}

// Refused for a view that is not the session's own, since others may be watching it. State 0 is
// what holds the view still.
bool ViewMediaSubsession::pauseStream(rtsp::FrameSource*)
{
    if (!m_ownView)
        return false;
    if (m_view)
        m_view->setPlaybackState(0);
    return true;
}

// Stores the settings only; createNewStreamSource builds each source from them later, so the
// source made for the description and the one that streams get the same size and quality.
VideoViewMediaSubsession::VideoViewMediaSubsession(RTSPUsageEnvironment& env, dvrSharedObject<dvrUser> const& user,
                                                   dvrSharedObject<dvrView> view, int fps,
                                                   math::Size_template<int> const& size, int quality, bool showTime,
                                                   dvr::UString const& timeColor, dvrTime const& startTime, bool ownView)
    : ViewMediaSubsession(env, user, std::move(view), startTime, ownView), m_fps(fps), m_size(size), m_quality(quality),
      m_showTime(showTime), m_timeColor(timeColor)
{
}

VideoViewMediaSubsession::~VideoViewMediaSubsession() = default;

rtsp::FrameSource* VideoViewMediaSubsession::createNewStreamSource(unsigned clientSessionId, unsigned& estBitrate)
{
    // In kilobits per second.
    estBitrate = 1500;
    auto* const source = new VideoViewFramedSource(m_rtspEnv, m_user.get(), m_view, m_fps, m_size, m_quality, m_showTime);
    {
        // m_sourceLock guards m_source and m_camera. Setting the link and copying the camera's
        // name under one lock means that a concurrent setCamera either comes first and is copied
        // here, or comes later and finds the source.
        std::lock_guard<std::mutex> const lock(m_sourceLock);
        // The SDP's probe source (client session 0) is no stream: the link stays with the streamed one.
        if (clientSessionId != 0) {
            wxASSERT(m_source == nullptr);
            m_source = source;
        }
        source->setCameraName(m_camera);
    }
    if (!m_timeColor.empty())
        source->setTimeColor(m_timeColor);
    // Describing a stream must not move the view, and a published view is not moved at all.
    if (m_ownView && clientSessionId != 0 && m_view) {
        if (m_startTime.isValid())
            source->seekTo(m_startTime);
        // A view within 2 seconds of now is sent to now and played live; one further away plays
        // recordings at normal speed. With a start an hour back, apart is about 3600 and the state
        // becomes 1. The seek above comes first because this measures where it put the view.
        std::int64_t const apart = std::llabs(static_cast<std::int64_t>(dvrTime::now().secs()) - m_view->getExactTime().secs());
        if (apart <= 2) {
            m_view->seekTo(dvrTime::now());
            m_view->setPlaybackState(dvrView::s_liveState);
        } else {
            source->setPlaybackState(1);
        }
    }
    return source;
}

rtsp::RtpSink* VideoViewMediaSubsession::createNewRTPSink(unsigned char payloadType, rtsp::FrameSource*)
{
    return new rtsp::Mpeg4EsRtpSink(envir(), payloadType);
}

std::string VideoViewMediaSubsession::getAuxSDPLine(rtsp::RtpSink& sink, rtsp::FrameSource* source)
{
    // The headers travel in-band with every keyframe as well; in the description they give a player
    // the picture's size before the first picture comes.
    auto* const mpeg4 = dynamic_cast<rtsp::Mpeg4EsRtpSink*>(&sink);
    auto* const video = dynamic_cast<VideoViewFramedSource*>(source);
    // Without both the expected sink and a source that can make the headers, the description gets
    // no extra line.
    if (mpeg4 == nullptr || video == nullptr)
        return {};
    std::vector<unsigned char> config = video->configuration();
    if (config.empty())
        return {};
    // Must come before auxSDPLine(), which writes the line from this configuration.
    mpeg4->setConfig(std::move(config));
    return mpeg4->auxSDPLine();
}

// Compares first, because closing the description's probe source must not cut the link to the one
// that streams.
void VideoViewMediaSubsession::closeStreamSource(rtsp::FrameSource* source)
{
    std::lock_guard<std::mutex> const lock(m_sourceLock);
    if (m_source == source)
        m_source = nullptr;
}

// Keeps the name for a source made later and passes it to a running one, which it also enables
// again after disable(). The source takes its own m_choiceLock inside m_sourceLock; new code
// should keep that order to avoid a deadlock.
void VideoViewMediaSubsession::setCamera(dvr::UString const& camera)
{
    std::lock_guard<std::mutex> const lock(m_sourceLock);
    m_camera = camera;
    if (m_source != nullptr) {
        m_source->setCameraName(camera);
        m_source->setEnabled(true);
    }
}

dvr::UString VideoViewMediaSubsession::camera() const
{
    std::lock_guard<std::mutex> const lock(m_sourceLock);
    return m_camera;
}

// Reaches the running source alone, which then shows the logo until setCamera; nothing is
// remembered for a source made later.
void VideoViewMediaSubsession::disable()
{
    std::lock_guard<std::mutex> const lock(m_sourceLock);
    if (m_source != nullptr)
        m_source->setEnabled(false);
}

AudioViewMediaSubsession::AudioViewMediaSubsession(RTSPUsageEnvironment& env, dvrSharedObject<dvrUser> const& user,
                                                   dvrSharedObject<dvrView> view, dvrTime const& startTime, bool ownView,
                                                   unsigned track)
    : ViewMediaSubsession(env, user, std::move(view), startTime, ownView), m_track(track)
{
}

rtsp::FrameSource* AudioViewMediaSubsession::createNewStreamSource(unsigned clientSessionId, unsigned& estBitrate)
{
    // Mu-law telephone sound is 8000 samples of 8 bits a second: 64 kilobits.
    estBitrate = 64;
    auto* const source = new AudioViewFramedSource(m_rtspEnv, m_user.get(), m_view, m_track);
    // As for video, the description's probe and a published view do not seek. The playback state
    // is not touched here.
    if (m_ownView && clientSessionId != 0 && m_startTime.isValid())
        source->seekTo(m_startTime);
    return source;
}

// Mu-law has a fixed payload type in RTP, so the number offered by the caller is not used.
rtsp::RtpSink* AudioViewMediaSubsession::createNewRTPSink(unsigned char, rtsp::FrameSource*)
{
    return new rtsp::PcmuRtpSink(envir());
}

std::string AudioViewMediaSubsession::getAuxSDPLine(rtsp::RtpSink&, rtsp::FrameSource*)
{
    // A fixed payload type needs no format line in the description.
    return {};
}
