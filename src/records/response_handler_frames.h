// dvrResponseHandler_frames: takes the reply to one "readframes" request straight into the reader's
// buffer and wakes the reader.
#pragma once

#include "objects/response_handler.h"
#include "records/record_source.h"

#include <cstdint>
#include <mutex>
#include <semaphore>

// The receiver of one reply: the link's thread asks getBuffer for room behind the bytes the reader's
// buffer holds, reads the reply into it and calls dataReceived, which raises the buffer's size by the
// bytes read and posts the reader's semaphore (once, however many replies come). getBuffer takes the
// handler's lock and dataReceived releases it, so the reply is written and the size raised under the
// lock, and detach, which takes the same lock, returns only once no reply is being written.
//
// Created by the reader for one request, attached to its buffer and semaphore, held under a shared
// handle by the reader and by the link. The reader detaches it before its buffer or semaphore goes
// away and touches the buffer only after the semaphore was posted or after detach returned; a
// detached handler takes a reply into no buffer and posts nothing. getBuffer and dataReceived come in
// pairs on the link's thread; detach on the reader's.
class dvrResponseHandler_frames : public dvrResponseHandler {
public:
    // The largest size (bytes) a reply may take the buffer to; a longer reply is not taken.
    static constexpr std::uint64_t MaxBufferSize = 1u << 31;
    // The longest reply (bytes) to a request for one chain: its length text and NUL, a chain of at
    // most dvrRecordSource::MaxBytesPerCall bytes, the 32 zero bytes behind it. No chain is longer, so
    // a longer reply is not taken (see refusedReply).
    static constexpr std::uint64_t MaxReplyLength = dvrRecordSource::MaxBytesPerCall + 64;

    dvrResponseHandler_frames(dvrDynamicBuffer<unsigned char>* buffer, std::binary_semaphore* semaphore);
    ~dvrResponseHandler_frames() override = default;

    // Takes the lock and keeps it held on return. Null when detached, when length (the reply's length
    // and one byte for the link's NUL) is more than MaxReplyLength + 1 (see refusedReply), when the
    // buffer would grow past MaxBufferSize or when no memory can be had (the reply is then lost, see
    // lostReply); otherwise
    // the buffer's end, with room for length bytes behind it.
    void* getBuffer(unsigned length, unsigned id) override;
    // Raises the buffer's size by length when data is the room getBuffer gave, posts the semaphore
    // when one is attached, and releases the lock.
    void dataReceived(void* data, unsigned length, unsigned id) override;

    // Forgets buffer and semaphore, waiting for a reply being written.
    void detach();
    // Whether a reply could not be taken into the attached buffer for want of memory; the buffer may
    // then have lost its contents. Call after detach.
    bool lostReply() const;
    // Whether a reply was not taken for being longer than any reply to the request can be; the buffer
    // is unchanged then. Call after detach.
    bool refusedReply() const;

private:
    mutable std::mutex m_mutex; // taken by getBuffer, released by the dataReceived that follows
    dvrDynamicBuffer<unsigned char>* m_buffer;  // guarded by m_mutex; not owned
    std::binary_semaphore* m_semaphore;         // guarded by m_mutex; not owned
    bool m_posted = false;                      // guarded by m_mutex
    bool m_lostReply = false;                   // guarded by m_mutex
    bool m_refusedReply = false;                // guarded by m_mutex
};
