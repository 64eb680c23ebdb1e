// dvrDataNotifier<T>: a subject that hands a value of type T to its observers, synchronously, with
// either side free to leave at any time, also while a delivery is running.
#pragma once

#include "runtime/mutex.h"
#include "runtime/shared_object.h"

#include <map>
#include <mutex>

template <typename T> class dvrDataNotifier;
template <typename T> class dvrDataObserverInterface;

namespace dvr::detail {
// Reports a call that the notifier contract forbids (to the framework's assertion handler).
void reportNotifierMisuse(char const* what);
} // namespace dvr::detail

// The small object that ties one observer to one notifier. Both sides hold it through shared
// handles, so it lives until both have let go. The side that leaves clears its own pointer under the
// link lock; a link is live while both pointers are set. The lock is re-entrant because a delivery
// holds it while the observer, on the same thread, may remove or detach itself.
template <typename T> class dvrDataObserverLink
{
public:
    dvrDataObserverLink(dvrDataObserverInterface<T>* observerSide, dvrDataNotifier<T>* notifierSide)
        : observer(observerSide), notifier(notifierSide)
    {
    }

    std::recursive_mutex lock;
    dvrDataObserverInterface<T>* observer; // cleared when the observer leaves or is removed
    dvrDataNotifier<T>* notifier;          // cleared when the notifier leaves
};

// What an observer receives in one delivery. Built on the delivering thread's stack and valid only
// during the call.
template <typename T> struct dvrDataNotifyEvent {
    dvrDataNotifier<T> const& notifier;
    dvrDataObserverInterface<T>& observer;
    T const& value;
};

// A subject that delivers values of type T to every registered observer, on the thread that calls
// notify, in ascending order of the observers' addresses. Owned by whoever embeds it; any thread may
// call any operation. Delivery holds this notifier's lock for reading and the observer's link lock,
// so several threads may notify at once while one observer is called by only one thread at a time
// (re-entry on one thread aside). From inside a delivery an observer may remove itself or others,
// detach or destroy itself, notify again, and register with other notifiers, but not register with
// this notifier, and it must not destroy this notifier. Registration changes wait for running
// deliveries of this notifier; sweeps of dead entries never wait.
//
// Lock order: this notifier's lock, then a link lock. The notifier must not be destroyed while
// another thread is inside one of its operations.
template <typename T> class dvrDataNotifier
{
public:
    dvrDataNotifier() = default;
    dvrDataNotifier(dvrDataNotifier const&) = delete;
    dvrDataNotifier& operator=(dvrDataNotifier const&) = delete;

    // Cuts every link; observers keep dead entries until their next sweep.
    ~dvrDataNotifier() { detachObservers(); }

    // Registers observer. An observer that is already registered and live is not added again. An
    // observer whose earlier entry is still here with its link cut (removed, detached or destroyed
    // at the same address, and not yet swept) gets a fresh link: a re-added observer always hears.
    // Waits for running deliveries of this notifier on other threads. Called from inside a delivery
    // of this notifier it is reported and ignored.
    void addObserver(dvrDataObserverInterface<T>& observer);

    // Stops deliveries to observer: waits for a delivery to it running on another thread, then cuts
    // its link. The entry stays until a sweep. An observer that is not registered is ignored.
    void removeObserver(dvrDataObserverInterface<T>& observer);

    // Delivers value to every live observer and returns when all have been called; then sweeps if
    // it met dead entries. Nothing happens without observers. The walk itself does not allocate.
    void notify(T const& value);

    // Cuts every link and empties the table, waiting for running deliveries of this notifier on
    // other threads. Called from inside a delivery of this notifier, it cuts every link and leaves
    // the entries to a later sweep, as the running delivery still walks them.
    void detachObservers();

    // Removes dead entries when that is possible without waiting; does nothing inside a delivery of
    // this notifier, and leaves whatever it cannot check now to the next sweep.
    void cleanUp();

private:
    using Link = dvrDataObserverLink<T>;

    // Live: the link exists and its observer side is still set.
    static bool isLive(dvrSharedObject<Link> const& link);

    std::map<dvrDataObserverInterface<T> const*, dvrSharedObject<Link>> m_observers;
    dvrMutex m_lock{true};
    bool m_sweeping = false; // guarded by m_lock held for writing
};

// The receiving side of dvrDataNotifier<T>. Derived classes implement callback; their destructors
// must call detachNotifiers first, so that no delivery reaches a half-destroyed object (the two
// ready-made kinds below do). One observer may be registered with any number of notifiers.
//
// Threads: any thread may register, remove or destroy an observer, also while a delivery to it runs
// on another thread; destruction and detachNotifiers wait for that delivery to end. The own lock
// guards the table of links and is never held while waiting for a link lock.
template <typename T> class dvrDataObserverInterface
{
public:
    dvrDataObserverInterface() = default;
    dvrDataObserverInterface(dvrDataObserverInterface const&) = delete;
    dvrDataObserverInterface& operator=(dvrDataObserverInterface const&) = delete;

    virtual ~dvrDataObserverInterface() { detachNotifiers(); }

    // One delivery of value from notifier, on the notifying thread.
    virtual void callback(dvrDataNotifier<T> const& notifier, T const& value) = 0;

    // Cuts every link of this observer and empties its table. When it returns, no delivery to this
    // observer runs on another thread and none will start; a delivery running on this thread (the
    // caller is inside its own callback) finishes.
    void detachNotifiers();

    // Removes entries whose notifier side has gone, when that is possible without waiting.
    void cleanUp();

private:
    friend class dvrDataNotifier<T>;
    using Link = dvrDataObserverLink<T>;

    // Keeps notifier's new link. Earlier links to the same notifier stay until they are swept or
    // detached, so a link that may still be live is never lost from this table.
    void keepLink(dvrDataNotifier<T> const& notifier, dvrSharedObject<Link> const& link);

    // The sweep run on every registration: only once the table has grown well beyond its size after
    // the last sweep, so that an observer of many notifiers registers in constant time on average
    // while its dead entries stay bounded.
    void cleanUpWhenGrown();
    // Sweeps the table; the caller holds the own lock.
    void sweepLocked();

    std::multimap<dvrDataNotifier<T> const*, dvrSharedObject<Link>> m_notifiers;
    std::size_t m_sizeAfterSweep = 0; // guarded by the own lock
    std::mutex m_ownLock;
};

// An observer that calls a member function of its owner for each delivery. Usually a member of the
// owner; the owner's destructor should call detachNotifiers before destroying what the member
// function uses.
template <typename T, typename Owner> class dvrDataObserverMember : public dvrDataObserverInterface<T>
{
public:
    using Handler = void (Owner::*)(dvrDataNotifyEvent<T>&);

    dvrDataObserverMember(Owner& owner, Handler handler) : m_owner(owner), m_handler(handler) {}
    ~dvrDataObserverMember() override { this->detachNotifiers(); }

    void callback(dvrDataNotifier<T> const& notifier, T const& value) override
    {
        dvrDataNotifyEvent<T> event{notifier, *this, value};
        (m_owner.*m_handler)(event);
    }

private:
    Owner& m_owner;
    Handler m_handler;
};

// An observer that calls a free function for each delivery.
template <typename T> class dvrDataObserver : public dvrDataObserverInterface<T>
{
public:
    using Handler = void (*)(dvrDataNotifyEvent<T>&);

    explicit dvrDataObserver(Handler handler) : m_handler(handler) {}
    ~dvrDataObserver() override { this->detachNotifiers(); }

    void callback(dvrDataNotifier<T> const& notifier, T const& value) override
    {
        dvrDataNotifyEvent<T> event{notifier, *this, value};
        m_handler(event);
    }

private:
    Handler m_handler;
};

// ---- dvrDataNotifier<T> ----

template <typename T> bool dvrDataNotifier<T>::isLive(dvrSharedObject<Link> const& link)
{
    if (!link)
        return false;
    std::lock_guard guard(link->lock);
    return link->observer != nullptr;
}

template <typename T> void dvrDataNotifier<T>::addObserver(dvrDataObserverInterface<T>& observer)
{
    if (m_lock.thisThreadLockStatus() == DVR_MUTEX_READ) {
        dvr::detail::reportNotifierMisuse("an observer was added to the notifier that is delivering to it");
        return;
    }
    observer.cleanUpWhenGrown();
    cleanUp();

    dvrSharedObject<Link> added;
    {
        dvrMutexLocker locker(m_lock);
        auto const found = m_observers.find(&observer);
        if (found != m_observers.end()) {
            if (isLive(found->second))
                return;
            if (found->second) {
                std::lock_guard guard(found->second->lock);
                found->second->notifier = nullptr;
            }
        }
        added = dvrSharedObject<Link>(new Link(&observer, this));
        m_observers.insert_or_assign(&observer, added);
    }
    observer.keepLink(*this, added);
}

template <typename T> void dvrDataNotifier<T>::removeObserver(dvrDataObserverInterface<T>& observer)
{
    dvrReadOnlyMutexLocker locker(m_lock);
    auto const found = m_observers.find(&observer);
    if (found == m_observers.end() || !found->second)
        return;
    std::lock_guard guard(found->second->lock);
    found->second->observer = nullptr;
}

template <typename T> void dvrDataNotifier<T>::notify(T const& value)
{
    bool sweep = false;
    {
        dvrReadOnlyMutexLocker locker(m_lock);
        for (auto const& entry : m_observers) {
            dvrSharedObject<Link> const& link = entry.second;
            if (!link) {
                sweep = true;
                continue;
            }
            std::lock_guard guard(link->lock);
            dvrDataObserverInterface<T>* const observer = link->observer;
            if (observer == nullptr) {
                sweep = true;
                continue;
            }
            observer->callback(*this, value);
            // The observer may have removed, detached or destroyed itself meanwhile (other threads
            // wait for the link lock, so only this thread can have cleared it).
            if (link->observer == nullptr)
                sweep = true;
        }
    }
    if (sweep)
        cleanUp();
}

template <typename T> void dvrDataNotifier<T>::detachObservers()
{
    if (m_lock.thisThreadLockStatus() == DVR_MUTEX_READ) {
        // The delivery below us still walks the table: cut the links, keep the entries.
        dvrReadOnlyMutexLocker locker(m_lock);
        for (auto& entry : m_observers) {
            if (!entry.second)
                continue;
            std::lock_guard guard(entry.second->lock);
            entry.second->observer = nullptr;
            entry.second->notifier = nullptr;
        }
        return;
    }
    dvrMutexLocker locker(m_lock);
    while (!m_observers.empty()) {
        auto const first = m_observers.begin();
        if (first->second) {
            std::lock_guard guard(first->second->lock);
            first->second->notifier = nullptr;
        }
        m_observers.erase(first);
    }
}

template <typename T> void dvrDataNotifier<T>::cleanUp()
{
    if (m_lock.thisThreadLockStatus() == DVR_MUTEX_READ)
        return;
    bool locked = false;
    dvrMutexLocker locker(m_lock, &locked);
    if (!locked || m_sweeping)
        return;
    m_sweeping = true;
    for (auto entry = m_observers.begin(); entry != m_observers.end();) {
        bool erase = !entry->second;
        if (!erase) {
            std::unique_lock guard(entry->second->lock, std::try_to_lock);
            if (guard.owns_lock() && entry->second->observer == nullptr) {
                entry->second->notifier = nullptr;
                erase = true;
            }
        } // the link lock is let go before the handle, which may free the link, is dropped
        entry = erase ? m_observers.erase(entry) : std::next(entry);
    }
    m_sweeping = false;
}

// ---- dvrDataObserverInterface<T> ----

template <typename T> void dvrDataObserverInterface<T>::detachNotifiers()
{
    std::unique_lock own(m_ownLock);
    while (!m_notifiers.empty()) {
        auto const first = m_notifiers.begin();
        dvrSharedObject<Link> const link = first->second;
        m_notifiers.erase(first);
        if (link) {
            own.unlock();
            {
                std::lock_guard guard(link->lock); // waits for a delivery on another thread
                link->observer = nullptr;
            }
            own.lock();
        }
    }
    m_sizeAfterSweep = 0;
}

template <typename T> void dvrDataObserverInterface<T>::cleanUp()
{
    std::unique_lock own(m_ownLock, std::try_to_lock);
    if (own.owns_lock())
        sweepLocked();
}

template <typename T> void dvrDataObserverInterface<T>::cleanUpWhenGrown()
{
    std::unique_lock own(m_ownLock, std::try_to_lock);
    if (own.owns_lock() && m_notifiers.size() >= 2 * m_sizeAfterSweep + 8)
        sweepLocked();
}

template <typename T> void dvrDataObserverInterface<T>::sweepLocked()
{
    for (auto entry = m_notifiers.begin(); entry != m_notifiers.end();) {
        bool erase = !entry->second;
        if (!erase) {
            std::unique_lock guard(entry->second->lock, std::try_to_lock);
            if (guard.owns_lock() && entry->second->notifier == nullptr) {
                entry->second->observer = nullptr;
                erase = true;
            }
        }
        entry = erase ? m_notifiers.erase(entry) : std::next(entry);
    }
    m_sizeAfterSweep = m_notifiers.size();
}

template <typename T>
void dvrDataObserverInterface<T>::keepLink(dvrDataNotifier<T> const& notifier, dvrSharedObject<Link> const& link)
{
    std::lock_guard own(m_ownLock);
    m_notifiers.emplace(&notifier, link);
}
