// dvr::SafeContainer: a copy-on-write holder of a value that many threads read and few change.
#pragma once

#include "runtime/shared_object.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

namespace dvr {

// The current value behind a counted handle on a constant T, and a lock for writers.
//
// Readers copy the handle (get): that snapshot never changes and keeps its value alive; copying takes
// only the handle's own short lock, never the writers' lock, so readers are never held up by a writer
// that is building a new value. The container numbers its values: every value published counts one
// more, starting from 0 for the first value, and getVersioned answers a snapshot together with its
// number (under a small lock of its own that publishing holds only to swap the handle), so a cache
// built on a snapshot can tell whether the current value is still the one it saw.
//
// Writers go through a Mutator: it takes the writers' lock and holds a new value, which starts as a
// copy of the current one; the writer changes it freely and detach publishes it as the current value.
// So two writers never lose each other's change: each builds on the value published before it.
//
// Threads: any thread. The container must outlive its mutators; snapshots may outlive the container.
template <typename T> class SafeContainer {
public:
    // The value type readers see.
    using Snapshot = dvrSharedObject<T const>;

    // A writer's scope: holds the container's writers' lock from construction until detach (or its
    // own destruction) and the value that is being prepared.
    //
    // detach publishes the prepared value and then releases the lock; the handle on the value it
    // replaced is dropped only after that, so an old value that loses its last handle here (and with
    // it, say, the objects it held) is destroyed with no lock of the container held. A mutator that
    // ends without detach publishes nothing: its prepared value is freed and the lock released.
    class Mutator {
    public:
        explicit Mutator(SafeContainer& container)
            : m_container(&container), m_lock(container.m_writeLock), m_previous(container.get()),
              m_value(std::make_unique<T>(*m_previous))
        {
        }
        ~Mutator() = default;
        Mutator(Mutator const&) = delete;
        Mutator& operator=(Mutator const&) = delete;

        // The value being prepared. Only valid before detach.
        T& operator*() const { return *m_value; }
        T* operator->() const { return m_value.get(); }

        // The value that was current when the lock was taken (also the current one until detach, as
        // only the lock holder publishes).
        Snapshot const& previous() const { return m_previous; }

        // Publishes the prepared value and releases the lock; a second call does nothing.
        void detach()
        {
            if (m_container == nullptr)
                return;
            {
                std::lock_guard guard(m_container->m_publishLock);
                m_container->m_current.attach(m_value.release());
                ++m_container->m_version;
            }
            m_container = nullptr;
            m_lock.unlock();
            m_previous = Snapshot(); // the old value goes now, outside the lock
        }

    private:
        SafeContainer* m_container = nullptr; // null once detached
        std::unique_lock<std::mutex> m_lock;
        Snapshot m_previous;
        std::unique_ptr<T> m_value;
    };

    SafeContainer() : m_current(new T) {}
    explicit SafeContainer(T initial) : m_current(new T(std::move(initial))) {}
    SafeContainer(SafeContainer const&) = delete;
    SafeContainer& operator=(SafeContainer const&) = delete;

    // A snapshot of the current value; never empty.
    Snapshot get() const { return m_current; }
    // A snapshot of the current value and its number: the count of values published before it.
    std::pair<Snapshot, std::uint64_t> getVersioned() const
    {
        std::lock_guard guard(m_publishLock);
        return {m_current, m_version};
    }

private:
    Snapshot m_current;
    std::mutex m_writeLock;
    mutable std::mutex m_publishLock; // pairs m_current with m_version for getVersioned; innermost
    std::uint64_t m_version = 0;      // guarded by m_publishLock
};

} // namespace dvr
