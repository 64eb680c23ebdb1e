// dvrCompressedFrame and dvrCompressedFrameBuffer: one encoded frame as stream cameras hand it to the
// camera core, and the copy of it, payload included, that a camera keeps in its frame ring.
#pragma once

#include "codecs/codec.h"
#include "runtime/shared_object.h"
#include "tools/time.h"

#include <array>
#include <cstdint>

class dvrBufferRecycler;

// One encoded frame: a plain, copyable record that points at a payload it does not own. Every
// construction takes the next number of the process-wide frame counter (the first record of the
// process is 1, numbers strictly increase over all threads); copying copies the number. Numbers are
// only compared for equality and order: the frames of one camera do not carry consecutive ones.
// Sizes in pixels and bytes.
struct dvrCompressedFrame {
    enum Type : std::int32_t {
        UNKNOWN = 0,
        IFRAME = 1, // keyframe
        PFRAME = 2, // predicted frame
    };
    static constexpr std::size_t MOTION_BYTES = 198;

    // Width, height, kind and size 0, codec none, a zeroed mask, no payload, the current time
    // (dvrTime::now) and the next frame number.
    dvrCompressedFrame();

    bool isKeyframe() const { return type == IFRAME; }

    // Never 0 for a frame.
    std::int64_t sequence = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Type type = UNKNOWN;
    dvrCodec::Type codec = dvrCodec::UNKNOWN_CODEC;
    std::uint32_t size = 0;
    // The 44 x 36 motion cells, packed: bit i of byte j is cell 8j + i.
    std::array<std::uint8_t, MOTION_BYTES> motion{};
    unsigned char const* data = nullptr;
    dvrTime timestamp;
};

// A frame record with its own copy of the payload in memory of the process-wide recycler, which
// reuses freed blocks of exactly the same size. Never copied: shared through
// dvrSharedObject<dvrCompressedFrameBuffer> handles and destroyed with the last of them, which gives
// the memory back. One thread fills a buffer (copyFrom) before it is shared; afterwards any thread
// reads it.
class dvrCompressedFrameBuffer : public dvrCompressedFrame {
public:
    // The largest payload a buffer copies, in bytes (10 MiB): larger frames can be neither decoded
    // nor stored.
    static constexpr std::uint32_t maxPayload = 10485760;

    dvrCompressedFrameBuffer() = default;
    ~dvrCompressedFrameBuffer();
    dvrCompressedFrameBuffer(dvrCompressedFrameBuffer const&) = delete;
    dvrCompressedFrameBuffer& operator=(dvrCompressedFrameBuffer const&) = delete;

    // Makes this buffer a full copy of frame: every field, the number included, and the payload
    // (frame.size bytes from frame.data) in a new block of getCommonBufferSize(frame.size) bytes; data
    // then points at that block. The old block goes back to the recycler first. Copying the buffer's
    // own record does nothing. Raises std::bad_alloc, the buffer unchanged, when no block can be had,
    // and std::length_error for a payload above maxPayload or a size without payload, after which
    // the buffer holds no block.
    void copyFrom(dvrCompressedFrame const& frame);
    // Makes this buffer hold frame in block, a block of capacity bytes from recycler() that frame's
    // payload lies in (frame.data from block on, frame.size bytes within capacity), without copying:
    // the buffer owns the block from here on and returns it to the recycler. The old block goes back
    // first. Raises std::length_error, the block returned and the buffer without a block, for a
    // payload above maxPayload or one that does not lie inside the block.
    void adopt(dvrCompressedFrame const& frame, void* block, std::uint32_t capacity);

    std::uint32_t getCapacity() const { return m_capacity; }

    // The recycler of every buffer's payload memory.
    static dvrBufferRecycler& recycler();

private:
    void releaseBuffer();

    std::uint32_t m_capacity = 0;
    unsigned char* m_buffer = nullptr;
};

using dvrCompressedFrameHandle = dvrSharedObject<dvrCompressedFrameBuffer>;

// The payload capacity for n bytes: 1 for 0 and 1, otherwise the smallest power of two that is at
// least n; 0 when no 32-bit power of two holds n (above 2^31).
std::uint32_t getCommonBufferSize(std::uint32_t n);
