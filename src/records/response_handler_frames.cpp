// The receiver of a frame reading reply.
#include "records/response_handler_frames.h"

#include <new>

dvrResponseHandler_frames::dvrResponseHandler_frames(dvrDynamicBuffer<unsigned char>* buffer,
                                                     std::binary_semaphore* semaphore)
    : m_buffer(buffer), m_semaphore(semaphore)
{
}

void* dvrResponseHandler_frames::getBuffer(unsigned length, unsigned)
{
    m_mutex.lock();
    if (m_buffer == nullptr)
        return nullptr;
    if (length > MaxReplyLength + 1) {
        m_refusedReply = true;
        return nullptr;
    }
    std::uint64_t const needed = std::uint64_t{m_buffer->getSize()} + length;
    if (needed > MaxBufferSize)
        return nullptr;
    try {
        m_buffer->reserve(static_cast<unsigned>(needed));
    } catch (std::bad_alloc const&) {
        // The buffer gave up its block: whatever the reader had read into it is gone.
        m_lostReply = true;
        return nullptr;
    }
    return m_buffer->getBuffer() + m_buffer->getSize();
}

void dvrResponseHandler_frames::dataReceived(void* data, unsigned length, unsigned)
{
    if (m_buffer != nullptr && data != nullptr && data == m_buffer->getBuffer() + m_buffer->getSize())
        m_buffer->setSize(m_buffer->getSize() + length);
    if (m_semaphore != nullptr && !m_posted) {
        m_posted = true;
        m_semaphore->release();
    }
    m_mutex.unlock();
}

void dvrResponseHandler_frames::detach()
{
    std::lock_guard const lock(m_mutex);
    m_buffer = nullptr;
    m_semaphore = nullptr;
}

bool dvrResponseHandler_frames::lostReply() const
{
    std::lock_guard const lock(m_mutex);
    return m_lostReply;
}

bool dvrResponseHandler_frames::refusedReply() const
{
    std::lock_guard const lock(m_mutex);
    return m_refusedReply;
}
