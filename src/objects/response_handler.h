// dvrResponseHandler, the receiver of the responses to one request sent over a recorder link, and
// dvrResponseHandlerAdapter, which hands them to a member function of an owner that may go first.
#pragma once

#include "runtime/dynamic_buffer.h"
#include "runtime/mutex.h"
#include "runtime/notifier.h"
#include "runtime/observer.h"

#include <cstdint>
#include <limits>

// The receiver that a request registers with a recorder link's client device: for each response the
// connection thread asks getBuffer for room (the response's length plus one byte, for a terminating
// zero byte), reads the response into it and calls dataReceived with the bytes it read. Held by the
// device through a shared handle; called on the link's connection thread.
class dvrResponseHandler : public virtual dvrNotifier {
public:
    // Room for length bytes for the response to request id.
    virtual void* getBuffer(unsigned length, unsigned id) = 0;

    // The response to request id: length bytes at data (followed by a zero byte), or null data when
    // no room was asked for.
    virtual void dataReceived(void* data, unsigned length, unsigned id) = 0;
};

// A response handler that passes every response to a member function of its owner, for as long as the
// owner lives: the owner, a dvrNotifier, raises DVR_NOTIFY_DESTROYED when it goes, the adapter forgets
// it (waiting for a response being handed over) and drops later responses.
//
// getBuffer takes the buffer lock and the following dataReceived releases it, so one response at a
// time fills the buffer; every response lands at the buffer's start. Called on the connection thread;
// the owner's destruction may come from any other.
template <typename Owner> class dvrResponseHandlerAdapter : public dvrResponseHandler, public dvrObserver {
public:
    using DataCallback = void (Owner::*)(unsigned char* data, unsigned length, unsigned id);

    dvrResponseHandlerAdapter(Owner* owner, DataCallback callback)
        : m_owner(owner), m_ownerNotifier(static_cast<dvrNotifier*>(owner)), m_callback(callback)
    {
        m_buffer.reserve(1024);
        if (m_ownerNotifier != nullptr)
            m_ownerNotifier->addObserver(this, DVR_NOTIFY_DESTROYED);
    }

    ~dvrResponseHandlerAdapter() override
    {
        notify(DVR_NOTIFY_DESTROYED);
        detachObservers();
        detachNotifiers();
    }

    // Grows the buffer when needed. A length beyond what a buffer can hold gives null, and the lock
    // is not kept then.
    void* getBuffer(unsigned length, unsigned /*id*/) override
    {
        std::uint64_t const needed = std::uint64_t{m_buffer.getSize()} + length;
        if (needed > std::numeric_limits<std::uint32_t>::max() / 2)
            return nullptr;
        m_bufferLock.lock(false, true);
        if (m_buffer.getCapacity() < needed)
            m_buffer.reserve(static_cast<unsigned>(needed));
        return m_buffer.getBuffer() + m_buffer.getSize();
    }

    void dataReceived(void* data, unsigned length, unsigned id) override
    {
        dvrReadOnlyMutexLocker const lock(m_ownerLock);
        if (data != nullptr)
            m_bufferLock.unlock();
        if (m_owner != nullptr && data != nullptr)
            (m_owner->*m_callback)(static_cast<unsigned char*>(data), length, id);
    }

    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag) override
    {
        if (flag != DVR_NOTIFY_DESTROYED || notifier != m_ownerNotifier)
            return;
        dvrMutexLocker const lock(m_ownerLock);
        m_owner = nullptr;
    }

private:
    dvrMutex m_ownerLock{true};
    Owner* m_owner; // guarded by m_ownerLock; not owned
    dvrNotifier* const m_ownerNotifier;
    DataCallback const m_callback;
    dvrDynamicBuffer<char> m_buffer;
    dvrMutex m_bufferLock{false}; // taken by getBuffer, released by the dataReceived that follows
};
