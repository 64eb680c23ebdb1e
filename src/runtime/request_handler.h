// dvr::RequestHandler: the registry of the live requests of one kind; dvr::RequestHandle: the
// requester's hold on one request, which ends by itself when the last copy of the handle goes.
#pragma once

#include "runtime/recursive_critical_section.h"
#include "runtime/shared_object.h"
#include "runtime/signal.h"

#include <atomic>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace dvr {

template <typename T> class RequestHandler;

// A requester's hold on one request. Copies share one record; the request stays live while any copy
// exists and ends, on the thread that drops it, when the last copy is destroyed, reset or assigned
// over. A handle never becomes active again: asking again means a new request. Copied, assigned,
// reset and dropped on any thread under the rules of dvrSharedObject; a handle object that another
// thread may reassign is copied first.
class RequestHandle {
public:
    // The record shared by all copies of one handle. Its destruction, when the last strong handle
    // lets go, ends the request: the end signal tells the creating handler, then the payloads go.
    class SharedData {
    public:
        // An object kept alive by the request until its last handle goes.
        class Payload {
        public:
            virtual ~Payload() = default;
        };

        template <typename U> class GenericPayload : public Payload {
        public:
            explicit GenericPayload(dvrSharedObject<U> const& object) : m_object(object) {}

        private:
            dvrSharedObject<U> m_object;
        };

        SharedData() = default;
        SharedData(SharedData const&) = delete;
        SharedData& operator=(SharedData const&) = delete;
        // Emits the end signal with this record, deletes the payloads in the order they were added,
        // then disconnects the end signal, waiting for deliveries in flight.
        ~SharedData();

    private:
        friend class RequestHandle;
        template <typename> friend class RequestHandler;

        // The creating handler's requester slot is its one connection.
        Signal<SharedData&> m_endSignal;
        // Set from creation until the handler drops the request; written under the handler's lock,
        // read without it.
        std::atomic<bool> m_active{true};
        // Filled only by the requester before it shares the handle, emptied only by the destructor:
        // no lock.
        std::vector<std::unique_ptr<Payload>> m_payloads;
    };

    // Holds no request and is not active.
    RequestHandle() = default;

    // True when the handle holds a request that its handler still lists. False for an empty handle,
    // after cancel and after the handler has been destroyed.
    bool active() const;

    // This copy lets go of its request and becomes empty; the last copy to go ends the request.
    void reset();

    // Keeps object alive until the request's last handle goes (after the handler has dropped the
    // request). An empty handle ignores it. Called by the requester right after request, before the
    // handle is shared with other threads.
    template <typename U> void addPayload(dvrSharedObject<U> const& object)
    {
        dvrSharedObjectPointer<SharedData> const record = m_record.getPointer();
        if (record.get() != nullptr)
            record.get()->m_payloads.push_back(std::make_unique<SharedData::GenericPayload<U>>(object));
    }

private:
    template <typename> friend class RequestHandler;

    // Owns a new record: the first and only strong handle to it.
    explicit RequestHandle(SharedData* record) : m_record(record) {}

    dvrSharedObject<SharedData> m_record;
};

// The registry of the live requests of one kind, each carrying a value of type T owned by the
// handler: request takes a T made with new (or null), and the handler deletes it when the request
// leaves the table. The owner listens to `changed`, emitted after every request added and every
// request ended by its handles or by cancel, and re-reads the live set with size, empty and for_each.
//
// Any thread may call it. The lock is re-entrant, so a for_each visitor may call size; `changed` is
// emitted with the lock released, on the thread that made the change (for an end through the handles,
// the thread that dropped the last copy), so its slots may call any operation here. A for_each visitor
// must not end a request of the same handler. The handler must not be destroyed from inside its own
// `changed` delivery, nor while other threads still call it.
template <typename T> class RequestHandler {
    using SharedData = RequestHandle::SharedData;

public:
    RequestHandler() = default;
    RequestHandler(RequestHandler const&) = delete;
    RequestHandler& operator=(RequestHandler const&) = delete;

    // Drops every listed request without emitting `changed`; handles to them stay valid and report
    // active false. Then waits for any end-signal delivery still running onRequesterDel on another
    // thread, which may be about to emit `changed`: only after that may `changed` go.
    ~RequestHandler()
    {
        {
            // A record whose last handle goes meanwhile stays alive until its delivery into
            // onRequesterDel has passed this lock, so no record is written to after it is freed.
            dvrRecursiveCriticalSectionLocker locker(m_lock);
            while (!m_requests.empty()) {
                auto const first = m_requests.begin();
                first->first->m_active = false;
                delete first->second;
                m_requests.erase(first);
            }
        }
        m_requesterSlot.disconnectAll(WaitMode::Wait);
    }

    // Registers a new request carrying value (may be null) and returns the only handle to it; then
    // emits `changed`.
    RequestHandle request(T* value)
    {
        std::unique_ptr<T> owned(value);
        auto* const record = new SharedData;
        RequestHandle handle(record);
        record->m_endSignal.connect(m_requesterSlot);
        {
            dvrRecursiveCriticalSectionLocker locker(m_lock);
            m_requests[record] = owned.get();
            owned.release();
        }
        changed.signal();
        return handle;
    }

    // The number of live requests.
    unsigned size() const
    {
        dvrRecursiveCriticalSectionLocker locker(m_lock);
        return static_cast<unsigned>(m_requests.size());
    }

    bool empty() const
    {
        dvrRecursiveCriticalSectionLocker locker(m_lock);
        return m_requests.empty();
    }

    // Calls visitor(T*) once per live request, under the lock, in the table's order (by the address
    // of the request's record, not the order of the requests). The lock is let go however the walk
    // ends, also by an exception from the visitor.
    template <typename Visitor> void for_each(Visitor&& visitor) const
    {
        dvrRecursiveCriticalSectionLocker locker(m_lock);
        for (auto const& [record, value] : m_requests)
            visitor(value);
    }

    // Ends the request of record when this handler lists it: clears its active flag, deletes its
    // value, removes it, then emits `changed`. A record not listed here is ignored and nothing is
    // emitted. The target of the requester slot, reached through each record's end signal.
    void onRequesterDel(SharedData& record)
    {
        {
            dvrRecursiveCriticalSectionLocker locker(m_lock);
            auto const entry = m_requests.find(&record);
            if (entry == m_requests.end())
                return;
            record.m_active = false;
            delete entry->second;
            m_requests.erase(entry);
        }
        changed.signal();
    }

    // Ends the handle's request for all its copies when this handler lists it; its payloads stay
    // until its last handle goes. An empty handle, or a request already dropped or made by another
    // handler, is ignored and nothing is emitted.
    void cancel(RequestHandle const& handle)
    {
        dvrSharedObjectPointer<SharedData> const record = handle.m_record.getPointer();
        if (record.get() != nullptr)
            onRequesterDel(*record.get());
    }

    // Emitted with no arguments after every change of the live set, except by the destructor.
    Signal<> changed;

private:
    mutable dvrRecursiveCriticalSection m_lock;
    // Live requests by the address of their record, with their values.
    std::map<SharedData*, T*> m_requests;
    MemberSlot<RequestHandler, SharedData&> m_requesterSlot{this, &RequestHandler::onRequesterDel};
};

} // namespace dvr
