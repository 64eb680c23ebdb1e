// dvrCamera_compressed_recorder: the camera of every source that delivers an encoded stream: its
// frame ring, the live consumers' access to it, the capture step that decodes on demand and the
// record step into the recording store.
#pragma once

#include "devices/camera_compressed.h"
#include "devices/frame_ring.h"
#include "runtime/statistic.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

// Stream drivers (RTP, multipart JPEG and the vendor streams) hand every received frame to bufferAdd,
// which copies it into the camera's frame ring. Live consumers poll the ring with getLastBuffer; the
// record step (queueRecord) hands the frames from the ring's record position onwards to the
// recording store. The constructor sets the hidden "streaming" to 1 and shows "skippframes".
//
// Threads: producers call bufferAdd on their receive or capture thread, consumers getLastBuffer on
// theirs; captureImage, queueRecord and stopCapture run on the capture thread (queueRecord also from
// processImage there), which producers wake with wakeCaptureThread. Lock order: the decoder lock,
// then the ring's lock; skipPFrames and the status record are read before the ring is locked.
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
    // As bufferAdd, but the ring takes over block (capacity bytes from
    // dvrCompressedFrameBuffer::recycler(), holding the frame's payload) instead of copying it: the
    // caller gives the block up in any case, also when the frame is refused.
    bool bufferAdopt(dvrCompressedFrame const& frame, void* block, std::uint32_t capacity);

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

    // The capture step, on the capture thread: takes the frames after the last decoded one (or from
    // the newest keyframe; frames passed over count as "Skipped frames"), asks the store to close the
    // camera's group of pictures at each keyframe, and hands each frame to decodeAndQueueImage while
    // a picture is wanted: a viewer asked for a size, or motion detection is wanted and the camera
    // does not detect motion itself. Decoded pictures run motion detection, whose packed mask goes
    // into the frame. With "ignoredecodeerrors" 0 a frame that does not decode forgets the position
    // and renews the decoder, dropping the rest of the step's frames; with 1 the next frame follows.
    // Answers 0 when the camera's picture changed, 1 when frames were taken without a new picture,
    // 2 when there were none. Frames that would not decode still answer 1, so the frame is processed
    // and a continuous camera goes on recording across them.
    int captureImage() override;
    // The capture step for the newest frame of the ring when it came too late to be decoded: the frame
    // is passed over (counted as "Skipped frames") but stays in the ring for the record step, the
    // store's group of pictures is closed at a keyframe, and the next capture step starts after it.
    // Answers 1 (a frame without a new picture), so the capture thread processes the frame and records
    // it as the camera's recording decision says; 2 when the ring is empty. The decoder must not be
    // left behind the frame: the caller passes over frames only up to a keyframe it then hands in.
    int passOverNewest();
    // The motion level found by the last capture step (not a new detection).
    int motionDetect() override;
    // An ExternalWakeup thread: producers wake it with wakeCaptureThread after each bufferAdd.
    std::unique_ptr<dvrCameraThread> createCaptureThread() override;

    // One frame of the capture step. False, without a message, for a frame larger than 16384 pixels
    // in either direction, of no or more than 10 MiB of payload, or for which no decoder can be
    // made; a codec outside the known ones is also reported to the assertion handler. A keyframe
    // renews the decoder while "resetdecoderonkey" is on. While predicted frames may be passed over
    // (skipPFrames) such a frame is handled without decoding: true, and while the last motion level
    // is not 0 the record step runs at once. Otherwise decodeImage; decoded tells whether it did.
    bool decodeAndQueueImage(dvrCompressedFrame* frame, bool stopOnError, bool* decoded);
    // Decodes the frame into the camera's picture; a predicted frame after frames passed over first
    // replays the ring from its newest keyframe (stopping at the first failure when stopOnError). A
    // frame of kind 0 becomes 1 or 2 as the decoder says. False when it did not decode.
    bool decodeImage(dvrCompressedFrame* frame, bool stopOnError);
    // Whether the next picture decoded serves motion detection alone, so that it may be decoded
    // without the deblocking filter: the camera detects motion itself (not passive, no external
    // detection, motion detection wanted), no viewer asks for a picture size, and nobody asked for a
    // picture to show (getPictureToShow) in the last 2 s. Any thread.
    bool pictureForMotionOnly() const;
    // The current picture as a viewer sees it: when it was decoded for motion alone, a copy decoded
    // in full quality from the ring (its keyframe up to its frame) with a decoder of its own, or the
    // picture itself when its frames have left the ring. Pictures decoded in the next 2 s are decoded
    // in full quality, so a stream of snapshots or a re-encoded stream pays that once. Any thread.
    dvrImage getPictureToShow() const override;
    // Motion detection on the picture just decoded, unless the camera is passive or no detection is
    // wanted (the level then stays); the mask goes into the frame. In the "Motion" decoding mode
    // motion makes the camera ask for every frame until 1000 ms pass without motion. The level.
    int performMotionDetection(dvrCompressedFrame* frame);

    // Cameras that detect motion themselves answer true and give the level in externalMotionDetect;
    // their frames then carry the camera's current motion grid.
    virtual bool hasExternalMotionDetection() const { return false; }
    virtual int externalMotionDetect() { return 0; }

    dvrFrameRing& frameRing() { return m_ring; }

protected:
    // The common stop, then the decoder is dropped and the ring emptied. The last decoded frame is
    // kept: it is no longer in the ring, so the next step starts at the newest keyframe.
    void stopCapture() override;

private:
    // The frame into the ring (see bufferAdd), and its size into the status record.
    void addToRing(dvrCompressedFrameHandle const& frame);
    // decodeImage with the decoder the caller holds read-locked.
    bool decodeWith(dvrCodec& decoder, dvrCompressedFrame* frame, bool stopOnError);
    // The packed form of the camera's current motion grid into the frame; zeros without a grid.
    void setFrameMotion(dvrCompressedFrame* frame);
    // The frames from the keyframe before the one numbered sequence up to it, decoded in full
    // quality; empty when the ring no longer holds them or they do not decode.
    dvrImage decodeInFullQuality(std::int64_t sequence) const;

    dvrFrameRing m_ring;
    // The workaround settings every frame asks, by slot.
    enum FrameSetting : std::size_t { ignoreDecodeErrors, resetDecoderOnKey };
    dvrSettingCache m_frameSettings{*getSettingSet(), {{"ignoredecodeerrors", 1}, {"resetdecoderonkey", 0}}};
    bool m_writeFailed = false; // capture thread only
    // Capture thread only.
    std::int64_t m_lastDecodedSeq = 0;
    std::int64_t m_lastMotionTime = 0; // ms since 1970, replaceable clock
    bool m_catchUpPending = false;
    // A picture since the decoder's last keyframe was decoded without the deblocking filter.
    bool m_reducedSinceKeyframe = false;
    // The current picture's frame and whether it lacks the deblocking filter (itself or a picture it
    // was predicted from); set with the picture under m_pictureLock.
    mutable std::mutex m_pictureLock;
    std::int64_t m_pictureSequence = 0; // guarded by m_pictureLock
    bool m_pictureReduced = false;      // guarded by m_pictureLock
    // Until when (ms of the replaceable clock) pictures are decoded in full quality for someone who
    // asked for a picture to show.
    mutable std::atomic<std::int64_t> m_shownUntil = 0;
    std::atomic<int> m_motionLevel = 0;
    // The camera's own focus request while it sees motion in the "Motion" decoding mode.
    std::mutex m_motionFocusLock;
    dvr::RequestHandle m_motionFocus; // guarded by m_motionFocusLock
};
