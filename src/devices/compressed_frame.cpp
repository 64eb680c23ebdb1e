// Compressed frame records, their numbering and their recycled payload copies.
#include "devices/compressed_frame.h"

#include "runtime/buffer_recycler.h"

#include <cstring>
#include <mutex>
#include <stdexcept>

namespace {

std::int64_t nextFrameNumber()
{
    static std::mutex s_frameCounterMutex;
    static std::int64_t s_frameCounter = 0;
    std::lock_guard<std::mutex> const locker(s_frameCounterMutex);
    return ++s_frameCounter;
}

} // namespace

dvrCompressedFrame::dvrCompressedFrame() : sequence(nextFrameNumber()), timestamp(dvrTime::now())
{
}

std::uint32_t getCommonBufferSize(std::uint32_t n)
{
    if (n <= 1)
        return 1;
    if (n > 0x80000000U)
        return 0;
    std::uint32_t size = 1;
    while (size < n)
        size <<= 1;
    return size;
}

dvrBufferRecycler& dvrCompressedFrameBuffer::recycler()
{
    // Never destroyed: buffers held by static objects or by threads still ending give their memory
    // back to it during the process's exit.
    static auto* const s_recycler = new dvrBufferRecycler;
    return *s_recycler;
}

dvrCompressedFrameBuffer::~dvrCompressedFrameBuffer()
{
    releaseBuffer();
}

void dvrCompressedFrameBuffer::releaseBuffer()
{
    if (m_buffer != nullptr)
        recycler().freeBuffer(m_buffer, m_capacity);
    m_buffer = nullptr;
    m_capacity = 0;
    data = nullptr;
}

void dvrCompressedFrameBuffer::adopt(dvrCompressedFrame const& frame, void* block, std::uint32_t capacity)
{
    auto* const bytes = static_cast<unsigned char*>(block);
    releaseBuffer();
    if (frame.size > maxPayload || bytes == nullptr || frame.data < bytes ||
        frame.data + frame.size > bytes + capacity) {
        if (bytes != nullptr)
            recycler().freeBuffer(bytes, capacity);
        throw std::length_error("compressed frame outside the block given for it");
    }
    static_cast<dvrCompressedFrame&>(*this) = frame;
    m_buffer = bytes;
    m_capacity = capacity;
    data = frame.data;
}

void dvrCompressedFrameBuffer::copyFrom(dvrCompressedFrame const& frame)
{
    if (&frame == static_cast<dvrCompressedFrame const*>(this))
        return;
    if (frame.size > maxPayload || (frame.size != 0 && frame.data == nullptr)) {
        releaseBuffer();
        throw std::length_error("compressed frame without a payload of its size");
    }
    // The new block is filled before the old one goes: frame may point into this buffer's payload.
    std::uint32_t const capacity = getCommonBufferSize(frame.size);
    auto* const block = static_cast<unsigned char*>(recycler().allocBuffer(capacity));
    if (frame.size != 0)
        std::memcpy(block, frame.data, frame.size);
    releaseBuffer();
    static_cast<dvrCompressedFrame&>(*this) = frame;
    m_buffer = block;
    m_capacity = capacity;
    data = m_buffer;
}
