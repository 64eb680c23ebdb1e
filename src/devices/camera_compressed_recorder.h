// dvrCamera_compressed_recorder: the camera of every source that delivers an encoded stream: its
// frame ring, the live consumers' access to it and the record step into the recording store.
#pragma once

#include "devices/camera_compressed.h"
#include "devices/frame_ring.h"
#include "runtime/statistic.h"

#include <cstdint>
#include <mutex>
#include <optional>

// Stream drivers (RTP, multipart JPEG and the vendor streams) hand every received frame to bufferAdd,
// which copies it into the camera's frame ring. Live consumers poll the ring with getLastBuffer; the
// record step (queueRecord) hands the frames from the ring's record position onwards to the
// recording store. The constructor sets the hidden "streaming" to 1 and shows "skippframes".
//
// Threads: producers call bufferAdd on their receive or capture thread, consumers getLastBuffer on
// theirs; queueRecord and stopCapture run on the capture thread (queueRecord also from processImage
// there). Lock order: the decoder lock, then the ring's lock; skipPFrames and the status record are
// read before the ring is locked.
class dvrCamera_compressed_recorder : public dvrCamera_compressed {
public:
    // Received frames passed over without being processed, process-wide: "Skipped frames".
    static dvr::Statistic s_skippedFrames;

    dvrCamera_compressed_recorder(dvrCore* core, dvrDevice* device);
    ~dvrCamera_compressed_recorder() override;

    // Appends a copy of the frame and its payload to the ring (the caller keeps both; they are only
    // read during the call). A keyframe drops the frames before the previous keyframe and, while
    // predicted frames are decoded (skipPFrames 0), moves the record position onto itself: frames
    // before it that were not recorded will not be. The frame's size becomes the status record's
    // latest frame size. False, with a log line and the ring unchanged, for a frame whose payload
    // is missing or larger than dvrCompressedFrameBuffer::maxPayload, or when no memory is left.
    bool bufferAdd(dvrCompressedFrame const* frame);

    // The frame a live consumer holding the frame numbered sequence takes next (see dvrFrameRing): the
    // lock form leaves the ring locked in lock, the buffer form appends the payload to out.
    std::optional<dvrCompressedFrame> getLastBuffer(long long sequence, std::unique_lock<std::mutex>& lock);
    std::optional<dvrCompressedFrame> getLastBuffer(long long sequence, dvrDynamicBuffer<unsigned char>& out);

    // Hands every frame from the record position on to the recording store, each with its codec's
    // first four identifier characters, keyframe flag, motion mask, capture time (validateCaptureTime)
    // and the camera's device and channel; the store may retry for about half a second while its
    // queue is full. After a refused frame, predicted frames are dropped until the next keyframe.
    // Answers the number of frames the store accepted and keeps: refused frames and frames the store
    // drops for their size do not count. Without a store nothing is recorded and, after start-up,
    // the system error "recordingconf" is raised; the first call with a store resolves it. A passive
    // camera or one whose recording is not allowed records nothing and leaves the position alone.
    int queueRecord() override;

    dvrFrameRing& frameRing() { return m_ring; }

protected:
    // The common stop, then the decoder is dropped and the ring emptied.
    void stopCapture() override;

private:
    dvrFrameRing m_ring;
    bool m_writeFailed = false; // capture thread only
};
