// dvrFrameRing: the frames a compressed-stream camera keeps: the last complete group of pictures and
// the current one, with the position up to which they were handed to the recording store.
#pragma once

#include "devices/compressed_frame.h"
#include "runtime/signal.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

template <typename T> class dvrDynamicBuffer;

// The frames of one camera, oldest first, shared through handles. When a keyframe arrives, every
// frame before the previous keyframe leaves the ring, so once two keyframes came the ring starts with
// a keyframe and holds the previous group of pictures followed by the current one; frames before the
// first keyframe stay until the second one.
//
// A stream that never sends a keyframe would make the ring grow without end, so it also drops its
// oldest frames while it holds more than maxFrames frames or more than maxBytes of payload capacity.
//
// The record position counts the frames at the front that were already handed to the recording
// store; it moves back with every frame that leaves the front and never passes the ring's size.
//
// Owned by its camera. Any thread: producers add, the capture thread takes frames for recording,
// live consumers ask for their next frame. One plain mutex guards everything; work under it is
// scanning, moving handles and at most one payload copy; the only other lock taken while it is held
// is the payload recycler's, when frames that nobody else holds leave the ring.
//
// Live consumers that would otherwise poll connect to newFrames: it is emitted after every add, on
// the adding thread, once the ring's lock is released.
class dvrFrameRing {
public:
    static constexpr std::size_t maxFrames = 8192;
    static constexpr std::uint64_t maxBytes = std::uint64_t{128} << 20;

    // Appends the frame. A keyframe first removes the frames before the newest keyframe already in the
    // ring; then, when moveRecordPosition is set, the record position is put on the new keyframe, so
    // frames before it that were not recorded will not be. Answers the number of frames removed.
    std::size_t add(dvrCompressedFrameHandle const& frame, bool moveRecordPosition);

    // The frame a live consumer that holds the frame numbered sequence takes next: walking from the
    // newest frame back, the frame after the consumer's (none when the consumer's is the newest),
    // unless a newer keyframe comes first: then that keyframe. A consumer whose frame is gone (or that
    // passes 0) gets the newest keyframe, or nothing while the ring holds none.
    //
    // This form leaves the ring locked in lock (which must not hold another lock of this ring's
    // mutex; a lock that already owns it is kept), and the record's data points into the ring's
    // buffer, valid while the caller keeps the lock.
    std::optional<dvrCompressedFrame> getLastBuffer(std::int64_t sequence, std::unique_lock<std::mutex>& lock);
    // This form unlocks before it returns: the payload is appended to out and the record's data points
    // at the appended bytes inside out.
    std::optional<dvrCompressedFrame> getLastBuffer(std::int64_t sequence, dvrDynamicBuffer<unsigned char>& out);
    // This form holds on to the frame instead: the record as it stands now (its kind and mask are
    // written under the lock) and the handle that keeps its payload, which is never written once in
    // the ring, where the record's data points.
    struct SharedFrame {
        dvrCompressedFrame record;
        dvrCompressedFrameHandle handle;
    };
    std::optional<SharedFrame> getLastShared(std::int64_t sequence);
    // Whether getLastBuffer would now give a consumer holding sequence a frame with a payload.
    bool hasNext(std::int64_t sequence) const;
    // Emitted after each add, with no lock of the ring held.
    dvr::Signal<>& newFrames() { return m_newFrames; }

    // The frames from the record position to the newest, oldest first; the position moves past them.
    std::vector<dvrCompressedFrameHandle> takeForRecording();
    // The frames from the newest keyframe to the newest frame; empty without a keyframe.
    std::vector<dvrCompressedFrameHandle> fromNewestKeyframe() const;
    // Every frame, oldest first.
    std::vector<dvrCompressedFrameHandle> frames() const;

    // What a capture step takes after the frame numbered lastSequence: walking from the newest frame
    // back, the frames after that one, or from the first keyframe met before it. Empty when neither
    // is found or that frame is the newest. skipped counts the ring's frames that lie between that
    // frame and the start (every frame before the start when that frame has left the ring).
    struct Snapshot {
        std::vector<dvrCompressedFrameHandle> frames;
        std::size_t skipped = 0;
    };
    Snapshot takeAfter(std::int64_t lastSequence) const;
    // Write a frame's kind or motion mask under the ring's lock, so that a consumer copying the record
    // at the same time sees the old or the new value whole. Frames outside the ring are written too.
    void setType(dvrCompressedFrame& frame, dvrCompressedFrame::Type type);
    void setMotion(dvrCompressedFrame& frame, unsigned char const* packed);

    // Drops every frame and sets the record position to 0. Frames held elsewhere live on.
    void clear();

    std::size_t size() const;
    std::uint32_t recordIndex() const;

private:
    // add without the emission.
    std::size_t addLocked(dvrCompressedFrameHandle const& frame, bool moveRecordPosition);
    // The index of the frame a consumer holding sequence takes next; none when there is none.
    std::optional<std::size_t> choose(std::int64_t sequence) const;
    // Removes count frames from the front, moving the record position with them.
    void dropFront(std::size_t count);

    mutable std::mutex m_ringMutex;
    std::deque<dvrCompressedFrameHandle> m_ring; // guarded by m_ringMutex
    std::uint32_t m_recordIndex = 0;             // guarded by m_ringMutex
    std::uint64_t m_bytes = 0;                   // payload capacity of m_ring; guarded by m_ringMutex
    // Last, so that it is destroyed first: its destructor waits for deliveries still in flight.
    dvr::Signal<> m_newFrames;
};
