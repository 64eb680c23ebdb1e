// dvrSharedObject: the strong handle through which objects are shared between threads.
#pragma once

#include "runtime/shared_object_pointer.h"

#include <cstdint>
#include <mutex>
#include <type_traits>

// A strong handle: it owns its object together with every other strong handle of that object, and
// the last strong handle to let go destroys the object, on the thread that lets go. An empty handle
// is the "nothing" result of lookups, failed casts and expired weak handles.
//
// Threads: each handle carries its own lock, so one thread may copy a handle (copy, getPointer,
// conversions, casts, weak handles made from it) while another assigns to it or attaches to it; the
// copy gets the old or the new target, counted before the lock is let go. Member access, isValid,
// the bool conversion and the comparisons read the object pointer without a lock: a handle that
// other threads may reassign is copied first and the copy is used. Destroying a handle takes no
// lock and must not race with other uses of that same handle object.
//
// A previous target that loses its last strong handle through assignment or attach is destroyed
// after this handle already shows its new target and after its lock is let go, so the dying
// object's destructor may look at the handle it was released from.
//
// Classes may derive from an instantiation to add operations of their own; isValid is virtual.
// Handles of a base class share the counter with handles of the derived class, so an object
// destroyed through a base handle needs a virtual destructor in that base.
template <typename T> class dvrSharedObject
{
public:
    dvrSharedObject() = default;

    // Takes ownership of object with a new counter block (strong count 1). Null gives an empty
    // handle. The object must not already be owned by handles: getSharedObject makes a further
    // handle for such an object. Should the counter block not be allocatable, the object is
    // destroyed and std::bad_alloc passes on.
    explicit dvrSharedObject(T* object) : m_pointer(makeOwned(object)) {}

    dvrSharedObject(dvrSharedObject const& other) : m_pointer(other.getPointer()) {}

    // Releases this handle's count without taking its lock.
    virtual ~dvrSharedObject() = default;

    // Shares other's target; the previous target loses this handle's count (and dies, if that was
    // its last strong handle, after this handle's lock is let go). Self-assignment does nothing.
    // Only one handle lock is held at any moment, so assignments in both directions between two
    // handles cannot block each other.
    dvrSharedObject& operator=(dvrSharedObject const& other)
    {
        if (this == &other)
            return *this;
        dvrSharedObjectPointer<T> copy = other.getPointer();
        {
            std::lock_guard guard(m_lock);
            m_pointer.swap(copy);
        }
        return *this; // copy, now holding the previous target, is released here
    }

    // The handle owns object from now on, with a new counter block (null empties the handle). The
    // previous target loses this handle's count and, when that was its last strong handle, is
    // destroyed with no lock of this handle held: its destructor finds this handle already showing
    // the new target. An object already owned by handles must not be attached.
    void attach(T* object)
    {
        dvrSharedObjectPointer<T> fresh(makeOwned(object));
        {
            std::lock_guard guard(m_lock);
            m_pointer.swap(fresh);
        }
    }

    // True while the handle holds an object. Read without the handle's lock.
    virtual bool isValid() const { return m_pointer.m_object != nullptr; }

    explicit operator bool() const { return isValid(); }

    // A copy of the pointer part made under this handle's lock. It holds a count of its own and
    // keeps the object alive until it is released or destroyed.
    dvrSharedObjectPointer<T> getPointer() const
    {
        std::lock_guard guard(m_lock);
        return m_pointer;
    }

    // The strong count of the object, or 0 for an empty handle.
    int referenceCount() const
    {
        std::lock_guard guard(m_lock);
        return m_pointer.m_counter == nullptr ? 0 : m_pointer.m_counter->strongCount();
    }

    // True when this is the object's only strong handle; false for an empty handle.
    bool unique() const { return referenceCount() == 1; }

    // The object, read without the handle's lock; null for an empty handle.
    T* operator->() const { return m_pointer.m_object; }
    T& operator*() const { return *m_pointer.m_object; }

    // A handle of a base class of T, or of T const, that shares this object and its counter.
    template <typename U>
        requires(!std::is_same_v<U, T> && std::is_convertible_v<T*, U*>)
    operator dvrSharedObject<U>() const
    {
        dvrSharedObjectPointer<T> copy = getPointer();
        auto const [object, counter] = copy.take();
        if (counter == nullptr)
            return dvrSharedObject<U>();
        return dvrSharedObject<U>(typename dvrSharedObject<U>::Adopt{}, static_cast<U*>(object), counter);
    }

    // A handle of class U sharing this object and its counter when the object is a U at run time;
    // otherwise an empty handle holding no counter. This handle is left as it was.
    template <typename U> dvrSharedObject<U> dynamicCast() const
    {
        dvrSharedObjectPointer<T> copy = getPointer();
        U* const cast = dynamic_cast<U*>(copy.m_object);
        if (cast == nullptr)
            return dvrSharedObject<U>();
        auto const [object, counter] = copy.take();
        static_cast<void>(object);
        return dvrSharedObject<U>(typename dvrSharedObject<U>::Adopt{}, cast, counter);
    }

    // From a handle of a const type, a handle of the same type without const, sharing the object.
    template <typename U>
        requires(std::is_const_v<T> && std::is_same_v<U const, T>)
    dvrSharedObject<U> constCast() const
    {
        dvrSharedObjectPointer<T> copy = getPointer();
        auto const [object, counter] = copy.take();
        if (counter == nullptr)
            return dvrSharedObject<U>();
        return dvrSharedObject<U>(typename dvrSharedObject<U>::Adopt{}, const_cast<U*>(object), counter);
    }

    // Equal when both hold the same object (also across T and T const) or both are empty. Read
    // without locks.
    template <typename U> bool operator==(dvrSharedObject<U> const& other) const
    {
        return m_pointer.m_object == other.m_pointer.m_object;
    }
    template <typename U> bool operator!=(dvrSharedObject<U> const& other) const { return !(*this == other); }

    // Orders by object address as an unsigned number; empty handles first. Read without locks.
    bool operator<(dvrSharedObject const& other) const
    {
        return reinterpret_cast<std::uintptr_t>(m_pointer.m_object) <
               reinterpret_cast<std::uintptr_t>(other.m_pointer.m_object);
    }

private:
    template <typename> friend class dvrSharedObject;
    template <typename> friend class dvrWeakSharedObject;
    friend class dvrSharedObjectContent;

    struct Adopt {
    };

    // Takes over one strong count that the caller already holds in counter.
    dvrSharedObject(Adopt, T* object, dvrSharedObjectCounter* counter) noexcept
    {
        m_pointer.m_object = object;
        m_pointer.m_counter = counter;
        dvrSharedObjectPointer<T>::rememberCounter(object, counter);
    }

    // A weak copy of this handle's part, made under the lock.
    dvrSharedObjectPointer<T> weakPointer() const
    {
        std::lock_guard guard(m_lock);
        return dvrSharedObjectPointer<T>(m_pointer, false, true);
    }

    static dvrSharedObjectPointer<T> makeOwned(T* object)
    {
        if (object == nullptr)
            return dvrSharedObjectPointer<T>();
        dvrSharedObjectCounter* counter = nullptr;
        try {
            counter = new dvrSharedObjectCounter;
        } catch (...) {
            delete object;
            throw;
        }
        return dvrSharedObjectPointer<T>(object, counter, true);
    }

    mutable std::mutex m_lock;
    dvrSharedObjectPointer<T> m_pointer;
};

template <typename T> dvrSharedObject<T> dvrSharedObjectContent::getSharedObject(T* object)
{
    if (object == nullptr)
        return dvrSharedObject<T>();
    dvrSharedObjectCounter* const counter =
        static_cast<dvrSharedObjectContent const*>(object)->m_sharedObjectCounter.load(std::memory_order_acquire);
    if (counter == nullptr || !counter->acquire(true, false))
        return dvrSharedObject<T>();
    return dvrSharedObject<T>(typename dvrSharedObject<T>::Adopt{}, object, counter);
}
