// dvrWeakSharedObject: a handle that observes a shared object without keeping it alive.
#pragma once

#include "runtime/shared_object.h"

#include <cstdint>
#include <mutex>

// A weak handle: it observes an object owned by strong handles (dvrSharedObject) without keeping it
// alive, and is turned into a strong handle (the conversion, or get) before use. Once the last
// strong handle is gone it locks to an empty handle, even while the object's destructor still
// runs; an object is never brought back to life. Back-references are held this way.
//
// Threads: like the strong handle, each weak handle carries its own lock; copying, assigning and
// locking one weak handle from several threads at once is safe, and so is locking it while other
// threads copy and drop the strong handles. Destroying a handle takes no lock and must not race
// with other uses of that same handle object.
template <typename T> class dvrWeakSharedObject
{
public:
    dvrWeakSharedObject() = default;

    // Observes strong's object (one weak count); empty when strong is.
    explicit dvrWeakSharedObject(dvrSharedObject<T> const& strong) : m_pointer(strong.weakPointer()) {}

    // Observes other's object while it lives; a copy of an expired weak handle is empty and holds
    // no counter.
    dvrWeakSharedObject(dvrWeakSharedObject const& other) : m_pointer(other.weakPointerWhileAlive()) {}

    // Releases the weak count without taking the handle's lock.
    virtual ~dvrWeakSharedObject() = default;

    dvrWeakSharedObject& operator=(dvrSharedObject<T> const& strong)
    {
        replace(strong.weakPointer());
        return *this;
    }

    // Observes other's object while it lives, else becomes empty. Assigning a weak handle to itself
    // keeps a live target and empties an expired one.
    dvrWeakSharedObject& operator=(dvrWeakSharedObject const& other)
    {
        replace(other.weakPointerWhileAlive());
        return *this;
    }

    // A strong handle to the object while it lives, else an empty handle.
    operator dvrSharedObject<T>() const { return get(); }

    dvrSharedObject<T> get() const
    {
        std::lock_guard guard(m_lock);
        if (m_pointer.m_counter == nullptr || !m_pointer.m_counter->acquire(true, false))
            return dvrSharedObject<T>();
        return dvrSharedObject<T>(typename dvrSharedObject<T>::Adopt{}, m_pointer.m_object, m_pointer.m_counter);
    }

    // Both operands are locked and their objects compared; an expired weak handle compares like an
    // empty one.
    template <typename U> bool operator==(dvrWeakSharedObject<U> const& other) const { return get() == other.get(); }
    template <typename U> bool operator!=(dvrWeakSharedObject<U> const& other) const { return !(*this == other); }

    // Orders by object address as an unsigned number; empty and expired handles first.
    template <typename U> bool operator<(dvrWeakSharedObject<U> const& other) const
    {
        dvrSharedObject<T> const mine = get();
        dvrSharedObject<U> const theirs = other.get();
        return reinterpret_cast<std::uintptr_t>(mine.operator->()) <
               reinterpret_cast<std::uintptr_t>(theirs.operator->());
    }

private:
    template <typename> friend class dvrWeakSharedObject;
    template <typename> friend class dvrSharedObject;

    // A weak copy of this handle's part while the object lives, else an empty one.
    dvrSharedObjectPointer<T> weakPointerWhileAlive() const
    {
        std::lock_guard guard(m_lock);
        return dvrSharedObjectPointer<T>(m_pointer, false, false);
    }

    // Puts fresh in place of this handle's part under the lock; the previous weak count is dropped
    // after the lock is let go.
    void replace(dvrSharedObjectPointer<T> fresh)
    {
        {
            std::lock_guard guard(m_lock);
            m_pointer.swap(fresh);
        }
    }

    mutable std::mutex m_lock;
    dvrSharedObjectPointer<T> m_pointer{nullptr, nullptr, false};
};
