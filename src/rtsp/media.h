// What an RTSP stream is made of: frame sources that hand out one frame at a time, RTP sinks that
// packetise them (rtp_sink.h), and the media sessions with their on-demand subsessions that make a
// source and a sink for each client.
#pragma once

#include "rtsp/environment.h"

#include <sys/time.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rtsp {

class RtpSink;

// Hands out frames asynchronously: getNextFrame asks for one into the caller's buffer; the source
// fills fTo (at most fMaxSize bytes, the rest counted in fNumTruncatedBytes), sets the frame's
// size, presentation time and duration, and calls afterGetting, at once or later from the loop (a
// delayed task or an event trigger). Loop thread only.
class FrameSource {
public:
    using AfterGetting = std::function<void(unsigned frameSize, unsigned truncatedBytes, timeval presentationTime,
                                            unsigned durationInMicroseconds)>;
    virtual ~FrameSource();
    FrameSource(FrameSource const&) = delete;
    FrameSource& operator=(FrameSource const&) = delete;

    void getNextFrame(unsigned char* to, unsigned maxSize, AfterGetting after, std::function<void()> onClose);
    void stopGettingFrames();
    bool isCurrentlyAwaitingData() const { return m_awaiting; }

    // The implementation's frame is ready.
    static void afterGetting(FrameSource* source);
    // The implementation has no more frames.
    void handleClosure();

    Environment& envir() { return m_env; }

protected:
    explicit FrameSource(Environment& env) : m_env(env) {}
    virtual void doGetNextFrame() = 0;
    virtual void doStopGettingFrames() {}

    unsigned char* fTo = nullptr;
    unsigned fMaxSize = 0;
    unsigned fFrameSize = 0;
    unsigned fNumTruncatedBytes = 0;
    timeval fPresentationTime{};
    unsigned fDurationInMicroseconds = 0;

private:
    Environment& m_env;
    AfterGetting m_after;
    std::function<void()> m_onClose;
    bool m_awaiting = false;
};

// One media of a session (a video or an audio track), made anew for each client: the source and the
// sink, the SDP lines, and the seek and scale of a stream that supports them.
class OnDemandSubsession {
public:
    virtual ~OnDemandSubsession() = default;
    OnDemandSubsession(OnDemandSubsession const&) = delete;
    OnDemandSubsession& operator=(OnDemandSubsession const&) = delete;

    // The source of one client's stream (null: no stream); estBitrate in kbit/s for the SDP.
    virtual FrameSource* createNewStreamSource(unsigned clientSessionId, unsigned& estBitrate) = 0;
    // The sink over that source; rtpPayloadTypeIfDynamic is 96 + the track's number.
    virtual RtpSink* createNewRTPSink(unsigned char rtpPayloadTypeIfDynamic, FrameSource* inputSource) = 0;
    // The format line(s) of the SDP (a=fmtp, ...), asked of a fresh sink and its source; by default
    // the sink's own.
    virtual std::string getAuxSDPLine(RtpSink& sink, FrameSource* inputSource);
    // Seeks asked by PLAY: a normal play time in seconds, or an absolute clock range ("YYYYMMDDTHHMMSSZ";
    // the end may be empty). Nothing by default.
    virtual void seekStreamSource(FrameSource* source, double& seekNPT, double streamDuration, std::uint64_t& numBytes);
    virtual void seekStreamSource(FrameSource* source, std::string& absStart, std::string& absEnd);
    // The scale a client may ask; the nearest one supported is written back. 1 only by default.
    virtual void testScaleFactor(float& scale);
    virtual void setStreamSourceScale(FrameSource* source, float scale);
    // PAUSE of a client's stream: true when the sink is to stop sending (the default), false when the
    // stream goes on.
    virtual bool pauseStream(FrameSource* source);
    // The range line of the SDP: "a=range:npt=0-" by default.
    virtual std::string rangeSDPLine() const;
    // Called when a client session ends a stream, with the objects made for it (they are deleted
    // afterwards).
    virtual void closeStreamSource(FrameSource* source);

    std::string trackId() const { return "track" + std::to_string(m_trackNumber); }
    unsigned trackNumber() const { return m_trackNumber; }
    Environment& envir() { return m_env; }

    // The subsession's media lines, from "m=" on, for a client reaching it at localAddress.
    std::string sdpLines(std::string const& localAddress);

protected:
    explicit OnDemandSubsession(Environment& env) : m_env(env) {}

private:
    friend class MediaSession;
    Environment& m_env;
    unsigned m_trackNumber = 0;
};

// A stream name and its subsessions. Owned by the server; deleted when no client session uses it any
// more once marked so.
class MediaSession {
public:
    static MediaSession* createNew(Environment& env, std::string streamName, std::string info, std::string description,
                                   bool isSSM = false, std::string miscSDPLines = {});
    ~MediaSession();
    MediaSession(MediaSession const&) = delete;
    MediaSession& operator=(MediaSession const&) = delete;

    // Takes the subsession over; it gets the next track number (1, 2, ...).
    bool addSubsession(OnDemandSubsession* subsession);
    std::vector<std::unique_ptr<OnDemandSubsession>> const& subsessions() const { return m_subsessions; }
    OnDemandSubsession* subsession(std::string const& trackId) const;

    std::string const& streamName() const { return m_name; }
    // The whole SDP description for a client that reached the server at localAddress.
    std::string generateSDPDescription(std::string const& localAddress);

    void deleteWhenUnreferenced(bool on) { m_deleteWhenUnreferenced = on; }
    bool deleteWhenUnreferenced() const { return m_deleteWhenUnreferenced; }
    unsigned referenceCount() const { return m_references; }
    void incrementReferenceCount() { ++m_references; }
    void decrementReferenceCount()
    {
        if (m_references > 0)
            --m_references;
    }

private:
    MediaSession(Environment& env, std::string name, std::string info, std::string description, std::string misc);
    Environment& m_env;
    std::string const m_name;
    std::string const m_info;
    std::string const m_description;
    std::string const m_misc;
    std::vector<std::unique_ptr<OnDemandSubsession>> m_subsessions;
    bool m_deleteWhenUnreferenced = false;
    unsigned m_references = 0;
    timeval m_created{};
};

} // namespace rtsp
