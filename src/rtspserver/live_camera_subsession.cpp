// The live pass-through stream of one camera.
#include "rtspserver/live_camera_subsession.h"

#include "devices/camera_compressed_recorder.h"

#include <wx/debug.h>

#include <cstring>

// Passes one camera's compressed frames from its frame ring to RTP without decoding. A ring signal
// makes receiveSignal fetch a frame into m_pending and fire an event trigger; the trigger runs
// doGetNextFrame on the event loop, which copies the payload to the reader and empties m_pending.
// Both threads share m_pending, m_last and m_trigger under m_lock, and m_pending holds one frame
// at a time. The subsession creates these sources and the sink matching the codec, and fills the
// sink's SDP line from a keyframe.
CameraFramedSource::CameraFramedSource(rtsp::Environment& env, dvrSharedObject<dvrCamera> camera, bool onlyIframes)
    : rtsp::FrameSource(env), m_onlyIframes(onlyIframes), m_camera(std::move(camera))
{
    m_recorder = dynamic_cast<dvrCamera_compressed_recorder*>(m_camera.operator->());
    m_trigger = env.taskScheduler().createEventTrigger([this] { doGetNextFrame(); });
    // Connected last, because a signal may arrive at once and needs both the recorder and the
    // trigger.
    if (m_recorder != nullptr)
        m_recorder->frameRing().newFrames().connect(*this);
}

CameraFramedSource::~CameraFramedSource()
{
    // No tick can arrive afterwards, and none that is running can trigger.
    disconnectAll(dvr::WaitMode::Wait);
    // Taken only after the disconnect: a running receiveSignal needs this lock, so waiting for it
    // while holding the lock would deadlock.
    std::lock_guard<std::recursive_mutex> const lock(m_lock);
    envir().taskScheduler().deleteEventTrigger(m_trigger);
    m_trigger = 0;
}

bool CameraFramedSource::prepareNextFrame()
{
    std::lock_guard<std::recursive_mutex> const lock(m_lock);
    // A frame still waiting is never overwritten; the ring is asked again once doGetNextFrame has
    // emptied m_pending.
    if (m_trigger == 0 || m_recorder == nullptr || m_pending.getSize() > 0)
        return false;
    std::optional<dvrCompressedFrame> const frame = m_recorder->getLastBuffer(m_hasLast ? m_last.sequence : 0, m_pending);
    if (!frame || frame->data == nullptr || m_pending.getSize() == 0)
        return false;
    m_last = *frame;
    m_hasLast = true;
    if (m_onlyIframes && frame->type != dvrCompressedFrame::IFRAME) {
        // Counted as sent: the next fetch starts after it.
        m_pending = dvrDynamicBuffer<unsigned char>();
        return false;
    }
    return true;
}

void CameraFramedSource::receiveSignal()
{
    if (prepareNextFrame()) {
        std::lock_guard<std::recursive_mutex> const lock(m_lock);
        // Checked again because the lock was free since prepareNextFrame returned.
        if (m_trigger != 0)
            envir().taskScheduler().triggerEvent(m_trigger);
    }
}

void CameraFramedSource::doGetNextFrame()
{
    std::unique_lock<std::recursive_mutex> lock(m_lock);
    // The trigger can fire when the reader has asked for nothing; the frame then stays in
    // m_pending for the next request.
    if (!isCurrentlyAwaitingData())
        return;
    bool const ready = (m_hasLast && m_last.data != nullptr && m_pending.getSize() > 0) || prepareNextFrame();
    // The request stays open, and a later ring signal triggers another try.
    if (!ready)
        return;
    unsigned char const* data = m_pending.getBuffer();
    unsigned size = m_pending.getSize();
    // H.264 without its leading start code; the packetiser finds the access unit's other units at
    // their own start codes.
    if (size > 3 && m_last.codec == dvrCodec::H264 && data[0] == 0 && data[1] == 0) {
        if (data[2] == 1) {
            data += 3;
            size -= 3;
        } else if (data[2] == 0 && data[3] == 1) {
            data += 4;
            size -= 4;
        }
    }
    // With 50004 bytes, a 4-byte start code and room for 40000, 40000 are copied and 10000
    // reported as truncated.
    fFrameSize = size > fMaxSize ? fMaxSize : size;
    fNumTruncatedBytes = size - fFrameSize;
    std::memcpy(fTo, data, fFrameSize);
    fPresentationTime.tv_sec = m_last.timestamp.secs();
    fPresentationTime.tv_usec = static_cast<long>(m_last.timestamp.ms_part()) * 1000;
    fDurationInMicroseconds = 0;
    // Only now, since data points into this buffer.
    m_pending = dvrDynamicBuffer<unsigned char>();
    // Released first so that whatever afterGetting runs does not run under the lock; no member is
    // touched after it.
    lock.unlock();
    afterGetting(this);
}

LiveCameraMediaSubsession::LiveCameraMediaSubsession(rtsp::Environment& env, dvrSharedObject<dvrCamera> camera,
                                                     dvrCodec::Type codec, bool onlyIframes)
    : rtsp::OnDemandSubsession(env), m_camera(std::move(camera)), m_codec(codec), m_onlyIframes(onlyIframes)
{
    // Checked in debug builds only, so getAuxSDPLine and the source test the cast again.
    wxASSERT(dynamic_cast<dvrCamera_compressed_recorder*>(m_camera.operator->()) != nullptr);
    wxASSERT(codec == dvrCodec::MPEG4 || codec == dvrCodec::H264);
}

rtsp::FrameSource* LiveCameraMediaSubsession::createNewStreamSource(unsigned, unsigned& estBitrate)
{
    estBitrate = 2000;
    return new CameraFramedSource(envir(), m_camera, m_onlyIframes);
}

rtsp::RtpSink* LiveCameraMediaSubsession::createNewRTPSink(unsigned char payloadType, rtsp::FrameSource*)
{
    if (m_codec == dvrCodec::MPEG4)
        return new rtsp::Mpeg4EsRtpSink(envir(), payloadType);
    return new rtsp::H264RtpSink(envir(), payloadType);
}

std::string LiveCameraMediaSubsession::getAuxSDPLine(rtsp::RtpSink& sink, rtsp::FrameSource*)
{
    auto* const recorder = dynamic_cast<dvrCamera_compressed_recorder*>(m_camera.operator->());
    if (recorder != nullptr) {
        dvrDynamicBuffer<unsigned char> keyframe;
        // Uses a local buffer, so no streaming source loses its place or its pending frame.
        std::optional<dvrCompressedFrame> const frame = recorder->getLastBuffer(0, keyframe);
        if (frame && keyframe.getSize() > 0) {
            if (auto* h264 = dynamic_cast<rtsp::H264RtpSink*>(&sink)) {
                h264->setParameterSetsFrom(keyframe.getBuffer(), keyframe.getSize());
            } else if (auto* mpeg4 = dynamic_cast<rtsp::Mpeg4EsRtpSink*>(&sink)) {
                mpeg4->setConfig(rtsp::Mpeg4EsRtpSink::configOf(keyframe.getBuffer(), keyframe.getSize()));
            }
        }
    }
    return sink.auxSDPLine();
}
