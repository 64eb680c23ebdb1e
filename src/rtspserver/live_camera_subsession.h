// The live pass-through of one camera: every client gets the camera's own compressed frames
// (MPEG-4 part 2 or H.264) in ring order, without decoding, from the first keyframe on.
#pragma once

#include "codecs/codec.h"
#include "devices/camera.h"
#include "devices/compressed_frame.h"
#include "runtime/dynamic_buffer.h"
#include "runtime/shared_object.h"
#include "runtime/signal.h"
#include "rtsp/media.h"
#include "rtsp/rtp_sink.h"

#include <mutex>

class dvrCamera_compressed_recorder;

// A camera's frames, one by one in sequence order, taken from its frame ring: the newest keyframe
// first, then each following frame, jumping to a newer keyframe when one arrives before the frame
// after ours. Woken by the ring whenever a frame is added; the work of delivering runs on the RTSP
// event loop, which the ring's thread only triggers. A source made for a camera that is not a
// compressed-stream camera never delivers.
class CameraFramedSource : public rtsp::FrameSource, private dvr::Slot<> {
public:
    CameraFramedSource(rtsp::Environment& env, dvrSharedObject<dvrCamera> camera, bool onlyIframes);
    ~CameraFramedSource() override;

    // Fetches the next frame into the pending payload; true when one waits for delivery.
    bool prepareNextFrame();

protected:
    void doGetNextFrame() override;

private:
    void receiveSignal() override;

    bool const m_onlyIframes;
    std::recursive_mutex m_lock;
    dvrDynamicBuffer<unsigned char> m_pending{1024};
    bool m_hasLast = false;
    dvrCompressedFrame m_last;
    dvrSharedObject<dvrCamera> m_camera;
    dvrCamera_compressed_recorder* m_recorder = nullptr;
    rtsp::Scheduler::EventTriggerId m_trigger = 0;
};

class LiveCameraMediaSubsession : public rtsp::OnDemandSubsession {
public:
    LiveCameraMediaSubsession(rtsp::Environment& env, dvrSharedObject<dvrCamera> camera, dvrCodec::Type codec,
                              bool onlyIframes);

    rtsp::FrameSource* createNewStreamSource(unsigned clientSessionId, unsigned& estBitrate) override;
    rtsp::RtpSink* createNewRTPSink(unsigned char rtpPayloadTypeIfDynamic, rtsp::FrameSource* inputSource) override;
    // The parameter sets (H.264) or the configuration headers (MPEG-4) of the newest keyframe.
    std::string getAuxSDPLine(rtsp::RtpSink& sink, rtsp::FrameSource* inputSource) override;

private:
    dvrSharedObject<dvrCamera> const m_camera;
    dvrCodec::Type const m_codec;
    bool const m_onlyIframes;
};
