// The frame ring of a compressed-stream camera.
#include "devices/frame_ring.h"

#include "runtime/dynamic_buffer.h"

#include <algorithm>

std::size_t dvrFrameRing::add(dvrCompressedFrameHandle const& frame, bool moveRecordPosition)
{
    std::size_t const removed = addLocked(frame, moveRecordPosition);
    // addLocked has released the ring's mutex by now, so a receiver may call back into the ring,
    // whose mutex is not recursive.
    m_newFrames.signal();
    return removed;
}

std::size_t dvrFrameRing::addLocked(dvrCompressedFrameHandle const& frame, bool moveRecordPosition)
{
    std::lock_guard<std::mutex> const locker(m_ringMutex);
    std::size_t removed = 0;
    bool const keyframe = frame->isKeyframe();
    if (keyframe) {
        // Runs before the new frame is appended, so it finds the previous keyframe. With K1 P K2 P
        // in the ring and K3 arriving, removed becomes 2 and the ring ends as K2 P K3. Without an
        // earlier keyframe removed stays 0 and nothing leaves.
        for (std::size_t i = m_ring.size(); i-- > 0;) {
            if (m_ring[i]->isKeyframe()) {
                removed = i;
                break;
            }
        }
        dropFront(removed);
    }
    m_ring.push_back(frame);
    m_bytes += frame->getCapacity();
    // Set after dropFront, because the index counts positions in the shortened ring. The next
    // takeForRecording then starts with this keyframe.
    if (keyframe && moveRecordPosition)
        m_recordIndex = static_cast<std::uint32_t>(m_ring.size() - 1);
    std::size_t excess = 0;
    std::uint64_t bytes = m_bytes;
    // Counts first and removes once below, working on a copy of m_bytes because dropFront adjusts
    // the member itself. The test for more than one remaining frame keeps the frame just added,
    // even when it alone exceeds maxBytes.
    while (m_ring.size() - excess > 1 && (m_ring.size() - excess > maxFrames || bytes > maxBytes))
        bytes -= m_ring[excess++]->getCapacity();
    dropFront(excess);
    return removed + excess;
}

void dvrFrameRing::dropFront(std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        // Takes off the same figure addLocked added, so a frame's capacity must not change while
        // it is in the ring.
        m_bytes -= m_ring.front()->getCapacity();
        m_ring.pop_front();
    }
    // The index is unsigned, so it is clamped instead of going below 0: position 5 with 2 frames
    // dropped becomes 3, position 1 becomes 0.
    m_recordIndex = m_recordIndex < count ? 0 : static_cast<std::uint32_t>(m_recordIndex - count);
}

std::optional<std::size_t> dvrFrameRing::choose(std::int64_t sequence) const
{
    // Callers hold m_ringMutex, and the index answered is valid only until they release it.
    for (std::size_t i = m_ring.size(); i-- > 0;) {
        dvrCompressedFrameBuffer const& frame = *m_ring[i];
        // Tested before the keyframe check, so a consumer holding the newest keyframe moves on
        // instead of getting it again. With frames 7 (keyframe), 8 and 9, holding 7 gives 8,
        // holding 9 gives nothing, and holding 3 gives 7.
        if (frame.sequence == sequence) {
            if (i + 1 == m_ring.size())
                return std::nullopt;
            return i + 1;
        }
        if (frame.isKeyframe())
            return i;
    }
    return std::nullopt;
}

std::optional<dvrCompressedFrame> dvrFrameRing::getLastBuffer(std::int64_t sequence, std::unique_lock<std::mutex>& lock)
{
    // Locking again when the caller's lock already owns this mutex would deadlock, so such a lock
    // is kept as it is.
    if (lock.mutex() != &m_ringMutex || !lock.owns_lock())
        lock = std::unique_lock<std::mutex>(m_ringMutex);
    std::optional<std::size_t> const index = choose(sequence);
    // The caller's lock stays held on this path too; an empty answer does not release the ring.
    if (!index)
        return std::nullopt;
    return static_cast<dvrCompressedFrame const&>(*m_ring[*index]);
}

std::optional<dvrCompressedFrame> dvrFrameRing::getLastBuffer(std::int64_t sequence,
                                                              dvrDynamicBuffer<unsigned char>& out)
{
    std::lock_guard<std::mutex> const locker(m_ringMutex);
    std::optional<std::size_t> const index = choose(sequence);
    if (!index)
        return std::nullopt;
    dvrCompressedFrame frame = *m_ring[*index];
    // The offset is kept rather than a pointer, and getBuffer is asked after the append, so data
    // is right even if growing moved the buffer. Bytes already in out stay in front.
    unsigned const start = out.getSize();
    out.append(frame.data, frame.size);
    frame.data = out.getBuffer() + start;
    return frame;
}

std::optional<dvrFrameRing::SharedFrame> dvrFrameRing::getLastShared(std::int64_t sequence)
{
    std::lock_guard<std::mutex> const locker(m_ringMutex);
    std::optional<std::size_t> const index = choose(sequence);
    if (!index)
        return std::nullopt;
    // The record is copied under the lock, so a later setType or setMotion does not alter it,
    // while the handle keeps the payload it points to alive.
    return SharedFrame{static_cast<dvrCompressedFrame const&>(*m_ring[*index]), m_ring[*index]};
}

bool dvrFrameRing::hasNext(std::int64_t sequence) const
{
    std::lock_guard<std::mutex> const locker(m_ringMutex);
    std::optional<std::size_t> const index = choose(sequence);
    return index && m_ring[*index]->size > 0 && m_ring[*index]->data != nullptr;
}

std::vector<dvrCompressedFrameHandle> dvrFrameRing::takeForRecording()
{
    std::lock_guard<std::mutex> const locker(m_ringMutex);
    std::vector<dvrCompressedFrameHandle> list;
    // Leaves the position at the ring's size, so a second call without an add in between answers
    // an empty list. With position 3 and 5 frames it hands over indexes 3 and 4 and stops at 5.
    for (; m_recordIndex < m_ring.size(); ++m_recordIndex)
        list.push_back(m_ring[m_recordIndex]);
    return list;
}

std::vector<dvrCompressedFrameHandle> dvrFrameRing::fromNewestKeyframe() const
{
    std::lock_guard<std::mutex> const locker(m_ringMutex);
    for (std::size_t i = m_ring.size(); i-- > 0;)
        if (m_ring[i]->isKeyframe())
            return {m_ring.begin() + static_cast<std::ptrdiff_t>(i), m_ring.end()};
    return {};
}

dvrFrameRing::Snapshot dvrFrameRing::takeAfter(std::int64_t lastSequence) const
{
    std::lock_guard<std::mutex> const locker(m_ringMutex);
    Snapshot snapshot;
    std::optional<std::size_t> start;
    for (std::size_t i = m_ring.size(); i-- > 0;) {
        if (m_ring[i]->sequence == lastSequence) {
            // When the newest frame is the one already taken, start equals the ring's size, and
            // the snapshot comes out with no frames and skipped 0.
            start = i + 1;
            break;
        }
        if (m_ring[i]->isKeyframe()) {
            start = i;
            break;
        }
    }
    if (!start)
        return snapshot;
    std::size_t const begin = *start;
    // Assumes that the last frame has left the ring; the search below corrects this when it is
    // still there.
    snapshot.skipped = begin;
    for (std::size_t i = begin; i-- > 0;) {
        if (m_ring[i]->sequence == lastSequence) {
            // With frames 4, 5, 6, 7 (keyframe) and 8 and lastSequence 4, begin is 3 and the match
            // is at index 0, so 5 and 6 count as skipped: 3 - 0 - 1 = 2. When the start directly
            // follows the last frame, the result is 0.
            snapshot.skipped = begin - i - 1;
            break;
        }
    }
    snapshot.frames.assign(m_ring.begin() + static_cast<std::ptrdiff_t>(begin), m_ring.end());
    return snapshot;
}

void dvrFrameRing::setType(dvrCompressedFrame& frame, dvrCompressedFrame::Type type)
{
    std::lock_guard<std::mutex> const locker(m_ringMutex);
    frame.type = type;
}

void dvrFrameRing::setMotion(dvrCompressedFrame& frame, unsigned char const* packed)
{
    std::lock_guard<std::mutex> const locker(m_ringMutex);
    // packed must hold at least as many bytes as the mask has entries; null clears the mask.
    if (packed != nullptr)
        std::copy_n(packed, frame.motion.size(), frame.motion.begin());
    else
        frame.motion.fill(0);
}

std::vector<dvrCompressedFrameHandle> dvrFrameRing::frames() const
{
    std::lock_guard<std::mutex> const locker(m_ringMutex);
    return {m_ring.begin(), m_ring.end()};
}

void dvrFrameRing::clear()
{
    // Declared before the lock, so it is destroyed after the unlock: the handles are released
    // without the ring's mutex held, and other threads do not wait for that.
    std::deque<dvrCompressedFrameHandle> dropped;
    std::lock_guard<std::mutex> const locker(m_ringMutex);
    dropped.swap(m_ring);
    m_recordIndex = 0;
    m_bytes = 0;
}

std::size_t dvrFrameRing::size() const
{
    std::lock_guard<std::mutex> const locker(m_ringMutex);
    return m_ring.size();
}

std::uint32_t dvrFrameRing::recordIndex() const
{
    std::lock_guard<std::mutex> const locker(m_ringMutex);
    return m_recordIndex;
}
