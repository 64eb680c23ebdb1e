// The rendered streams of views: the view's pictures put together, stamped with the time and encoded
// as MPEG-4 part 2, and the mu-law audio recorded with its cameras. An own view (made for the stream)
// follows the client's seek, scale and pause; a published view is only watched.
#pragma once

#include "codecs/codec.h"
#include "rtsp/media.h"
#include "rtsp/rtp_sink.h"
#include "runtime/dynamic_buffer.h"
#include "runtime/request_handler.h"
#include "runtime/shared_object.h"
#include "runtime/weak_shared_object.h"
#include "text/ustring.h"
#include "tools/geometry.h"
#include "tools/time.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

class dvrCamera_viewer;
class dvrUser;
class dvrView;
class RTSPUsageEnvironment;

// Frames made by a subclass from the view; the view's playback cameras decode at the stream's size
// (and, for an audio source, fill their audio buffers) while the source lives. A frame that is not
// ready yet is asked again 20 ms later on the loop.
class ViewFramedSource : public rtsp::FrameSource {
public:
    ViewFramedSource(RTSPUsageEnvironment& env, dvrSharedObject<dvrUser> const& user, dvrSharedObject<dvrView> view,
                     math::Size_template<int> const& size, bool audio = false);
    ~ViewFramedSource() override;

    void setPlaybackState(int state);
    void seekTo(dvrTime const& time);

protected:
    void doGetNextFrame() override;
    void doStopGettingFrames() override;
    // True when a frame is ready for setNextFrame.
    virtual bool createNextFrame() = 0;
    virtual bool setNextFrame(unsigned char* to, unsigned maxSize, unsigned& frameSize, timeval& presentationTime,
                              unsigned& durationInMicroseconds) = 0;

    // Whether the server asks for logins ("requireauth"), and the stream's user (empty when gone).
    bool requireAuth() const;
    dvrSharedObject<dvrUser> user() const;
    dvrSharedObject<dvrView> m_view; // let go through the environment's reaper

private:
    struct ViewAndHandles {
        std::vector<dvr::RequestHandle> handles;
        dvrSharedObject<dvrCamera_viewer> camera;
    };

    RTSPUsageEnvironment& m_rtspEnv;
    dvrWeakSharedObject<dvrUser> m_user;
    std::vector<ViewAndHandles> m_requests;
    rtsp::Scheduler::TaskToken m_retry = 0;
};

class VideoViewFramedSource : public ViewFramedSource {
public:
    VideoViewFramedSource(RTSPUsageEnvironment& env, dvrSharedObject<dvrUser> const& user, dvrSharedObject<dvrView> view,
                          int fps, math::Size_template<int> const& size, int quality, bool showTime);
    ~VideoViewFramedSource() override;

    // Six hexadecimal digits, an optional leading "#"; anything else keeps the colour.
    void setTimeColor(dvr::UString const& colour);
    // The headers in front of the stream's first picture (visual object sequence and object layer),
    // from a black picture of the stream's size encoded by an encoder of its own; empty when it cannot
    // encode.
    std::vector<unsigned char> configuration() const;
    // Any thread: the shown camera (empty: all) and whether cameras are shown at all (else the logo).
    void setCameraName(dvr::UString const& name);
    void setEnabled(bool on);

protected:
    bool createNextFrame() override;
    bool setNextFrame(unsigned char* to, unsigned maxSize, unsigned& frameSize, timeval& presentationTime,
                      unsigned& durationInMicroseconds) override;

private:
    std::mutex m_choiceLock;
    bool m_enabled = true;          // guarded by m_choiceLock
    dvr::UString m_cameraName;      // guarded by m_choiceLock
    int const m_fps;
    int const m_width;
    int const m_height;
    int const m_quality;
    bool const m_showTime;
    int m_red = 255;
    int m_green = 255;
    int m_blue = 255;
    std::unique_ptr<dvrCodec> m_encoder;
    dvrTime m_lastEncode;
    // When the last picture's composition began: the pacing interval counts from there, so that the
    // time composing and encoding take stays inside the frame interval.
    std::chrono::steady_clock::time_point m_lastCompose;
    dvrImage m_composed;
    dvrTime m_pictureTime;
};

class AudioViewFramedSource : public ViewFramedSource {
public:
    AudioViewFramedSource(RTSPUsageEnvironment& env, dvrSharedObject<dvrUser> const& user, dvrSharedObject<dvrView> view,
                          unsigned track);

protected:
    bool createNextFrame() override;
    bool setNextFrame(unsigned char* to, unsigned maxSize, unsigned& frameSize, timeval& presentationTime,
                      unsigned& durationInMicroseconds) override;

private:
    double const m_microsecondsPerByte = 125.0;
    // Whether the last collection found the stream's login entitled to the audio.
    bool m_allowed = false;
    std::vector<unsigned char> m_buffer;
    dvrTime m_lastAudioTime;
    dvrTime m_bufferStart;
    unsigned const m_track;
};

class ViewMediaSubsession : public rtsp::OnDemandSubsession {
public:
    ViewMediaSubsession(RTSPUsageEnvironment& env, dvrSharedObject<dvrUser> const& user, dvrSharedObject<dvrView> view,
                        dvrTime const& startTime, bool ownView);
    // Hands the view to the environment's reaper: its last handle joins threads.
    ~ViewMediaSubsession() override;

    std::string rangeSDPLine() const override;
    void seekStreamSource(rtsp::FrameSource* source, std::string& absStart, std::string& absEnd) override;
    void testScaleFactor(float& scale) override;
    void setStreamSourceScale(rtsp::FrameSource* source, float scale) override;
    bool pauseStream(rtsp::FrameSource* source) override;

    std::string const& streamId() const { return m_streamId; }
    void setStreamId(std::string id) { m_streamId = std::move(id); }
    // The view it streams.
    dvrSharedObject<dvrView> const& view() const { return m_view; }
    bool ownView() const { return m_ownView; }

    // "YYYYMMDDTHHMMSS[.fff]Z" as UTC seconds since 1970; none when it is not such a text.
    static std::optional<std::int64_t> parseClockTime(std::string const& text);

protected:
    RTSPUsageEnvironment& m_rtspEnv;
    dvrWeakSharedObject<dvrUser> m_user;
    dvrSharedObject<dvrView> m_view; // null for the session of a DESCRIBE
    dvrTime const m_startTime;
    bool const m_ownView;

private:
    std::string m_streamId;
};

class VideoViewMediaSubsession : public ViewMediaSubsession {
public:
    VideoViewMediaSubsession(RTSPUsageEnvironment& env, dvrSharedObject<dvrUser> const& user, dvrSharedObject<dvrView> view,
                             int fps, math::Size_template<int> const& size, int quality, bool showTime,
                             dvr::UString const& timeColor, dvrTime const& startTime, bool ownView);
    ~VideoViewMediaSubsession() override;

    rtsp::FrameSource* createNewStreamSource(unsigned clientSessionId, unsigned& estBitrate) override;
    rtsp::RtpSink* createNewRTPSink(unsigned char rtpPayloadTypeIfDynamic, rtsp::FrameSource* inputSource) override;
    std::string getAuxSDPLine(rtsp::RtpSink& sink, rtsp::FrameSource* inputSource) override;
    void closeStreamSource(rtsp::FrameSource* source) override;

    // Any thread: the shown camera (empty: every camera of the view), which also enables the stream
    // again; disable shows only the logo.
    void setCamera(dvr::UString const& camera);
    void disable();
    // Any thread: the camera last set (empty: every camera of the view).
    dvr::UString camera() const;

private:
    mutable std::mutex m_sourceLock;
    VideoViewFramedSource* m_source = nullptr; // guarded by m_sourceLock
    dvr::UString m_camera;                     // guarded by m_sourceLock
    int const m_fps;
    math::Size_template<int> const m_size;
    int const m_quality;
    bool const m_showTime;
    dvr::UString const m_timeColor;
};

class AudioViewMediaSubsession : public ViewMediaSubsession {
public:
    AudioViewMediaSubsession(RTSPUsageEnvironment& env, dvrSharedObject<dvrUser> const& user, dvrSharedObject<dvrView> view,
                             dvrTime const& startTime, bool ownView, unsigned track);

    rtsp::FrameSource* createNewStreamSource(unsigned clientSessionId, unsigned& estBitrate) override;
    rtsp::RtpSink* createNewRTPSink(unsigned char rtpPayloadTypeIfDynamic, rtsp::FrameSource* inputSource) override;
    std::string getAuxSDPLine(rtsp::RtpSink& sink, rtsp::FrameSource* inputSource) override;

private:
    unsigned const m_track;
};
