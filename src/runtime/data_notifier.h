// dvrDataNotifier<T>: a subject that hands a value of type T to its observers, synchronously, with
// either side free to leave at any time, also while a delivery is running.
#pragma once

#include "runtime/shared_object.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

template <typename T> class dvrDataNotifier;
template <typename T> class dvrDataObserverInterface;

namespace dvr::detail {
// Marks one delivery through a link as running on the calling thread for the scope of the object.
// Removals count the marks of their own thread, so that an observer leaving from inside its own
// callback does not wait for itself. Lives on the delivering thread's stack; never allocates.
class DeliveryOnThisThread
{
public:
    explicit DeliveryOnThisThread(void const* link);
    ~DeliveryOnThisThread();
    DeliveryOnThisThread(DeliveryOnThisThread const&) = delete;
    DeliveryOnThisThread& operator=(DeliveryOnThisThread const&) = delete;

    // How many deliveries through the link run on the calling thread (nested ones included).
    static int count(void const* link);

private:
    void const* const m_link;
    DeliveryOnThisThread const* const m_outer;
};
} // namespace dvr::detail

// The small object that ties one observer to one notifier. Both sides hold it through shared
// handles, so it lives until both have let go. The side that leaves clears its own pointer under the
// link lock; a link is live while both pointers are set. No callback runs under the link lock: a
// delivery counts itself in running while it calls the observer, and a side that leaves waits on
// ended until the deliveries running on other threads are over.
template <typename T> class dvrDataObserverLink
{
public:
    dvrDataObserverLink(dvrDataObserverInterface<T>* observerSide, dvrDataNotifier<T>* notifierSide)
        : observer(observerSide), notifier(notifierSide)
    {
    }

    // Waits, with the link lock held by held, until no delivery through this link runs on another
    // thread. Called from inside such a delivery (the observer leaves from its own callback), it
    // waits neither for the deliveries on its own thread nor for those on other threads that are
    // leaving from their callbacks too, which wait in turn: two threads that both remove the
    // observer from inside its callback must not wait for each other.
    void waitForOtherThreads(std::unique_lock<std::mutex>& held)
    {
        int const own = dvr::detail::DeliveryOnThisThread::count(this);
        if (own == 0) {
            ended.wait(held, [this] { return running == 0; });
            return;
        }
        parked += own;
        ended.notify_all(); // a thread parked here may have been waiting for just this
        ended.wait(held, [this] { return running == parked; });
        parked -= own;
    }

    std::mutex lock;
    std::condition_variable ended;         // signalled whenever running or parked changes
    dvrDataObserverInterface<T>* observer; // cleared when the observer leaves or is removed
    dvrDataNotifier<T>* notifier;          // cleared when the notifier leaves
    int running = 0;                       // deliveries through the link now, on every thread
    int parked = 0; // of those, the ones whose thread waits in waitForOtherThreads from inside one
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
// call any operation.
//
// A delivery walks a snapshot of the observer table and holds no lock while it calls an observer:
// the table is copied on write only while a walk uses it, and each link counts the deliveries
// running through it. So observers of different notifiers may notify one another from their
// callbacks on any threads without a lock cycle, and several threads may deliver to one observer at
// once (observers guard their own state). From inside a delivery an observer may remove itself or
// others, detach or destroy itself, notify again, and register with any notifier, this one included
// (a registration made during a walk is first served by the next notify); it must not destroy this
// notifier. Removal and detachment wait for deliveries through the links concerned on other threads,
// never for those on the calling thread; registration and sweeps never wait for a delivery.
//
// Two threads that each remove, from inside a callback, an observer whose callback is running on the
// other thread wait for each other: an observer leaves from its own callback, or from outside one.
// The notifier must not be destroyed while another thread is inside one of its operations.
//
// Lock order: the table lock, then a link lock; no callback runs under either.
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
    void addObserver(dvrDataObserverInterface<T>& observer);

    // Stops deliveries to observer: cuts its link, then waits for a delivery to it running on
    // another thread. The entry stays until a sweep. An observer that is not registered is ignored.
    void removeObserver(dvrDataObserverInterface<T>& observer);

    // Delivers value to every live observer and returns when all have been called; then sweeps if
    // it met dead entries. Nothing happens without observers. The walk itself does not allocate.
    void notify(T const& value);

    // Cuts every link and empties the table, then waits for the deliveries of this notifier running
    // on other threads. A walk that is running goes on over its snapshot and calls nobody more.
    void detachObservers();

    // Removes dead entries when that is possible without waiting; leaves whatever it cannot check now
    // to the next sweep.
    void cleanUp();

private:
    using Link = dvrDataObserverLink<T>;
    using Table = std::map<dvrDataObserverInterface<T> const*, dvrSharedObject<Link>>;

    // Live: the link exists and both of its sides are still set.
    static bool isLive(dvrSharedObject<Link> const& link);

    // The table to change, copied first when a walk holds the current one. The caller holds
    // m_lock.
    Table& writableTableLocked();

    // The current table. Handles of it are taken and dropped only under m_lock, so that its use
    // count tells a writer exactly whether a walk holds it; a walk's handle of a replaced table is
    // dropped anywhere. Null stands for the empty table.
    std::shared_ptr<Table> m_table;
    std::mutex m_lock;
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
    return link->observer != nullptr && link->notifier != nullptr;
}

template <typename T> typename dvrDataNotifier<T>::Table& dvrDataNotifier<T>::writableTableLocked()
{
    if (!m_table)
        m_table = std::make_shared<Table>();
    else if (m_table.use_count() > 1)
        m_table = std::make_shared<Table>(*m_table);
    return *m_table;
}

template <typename T> void dvrDataNotifier<T>::addObserver(dvrDataObserverInterface<T>& observer)
{
    observer.cleanUpWhenGrown();
    cleanUp();

    dvrSharedObject<Link> added;
    {
        std::lock_guard locker(m_lock);
        if (m_table) {
            auto const found = m_table->find(&observer);
            if (found != m_table->end()) {
                if (isLive(found->second))
                    return;
                if (found->second) {
                    std::lock_guard guard(found->second->lock);
                    found->second->notifier = nullptr;
                }
            }
        }
        added = dvrSharedObject<Link>(new Link(&observer, this));
        writableTableLocked().insert_or_assign(&observer, added);
    }
    observer.keepLink(*this, added);
}

template <typename T> void dvrDataNotifier<T>::removeObserver(dvrDataObserverInterface<T>& observer)
{
    dvrSharedObject<Link> link;
    {
        std::lock_guard locker(m_lock);
        if (!m_table)
            return;
        auto const found = m_table->find(&observer);
        if (found == m_table->end())
            return;
        link = found->second;
    }
    if (!link)
        return;
    std::unique_lock guard(link->lock);
    link->observer = nullptr;
    link->waitForOtherThreads(guard);
}

template <typename T> void dvrDataNotifier<T>::notify(T const& value)
{
    std::shared_ptr<Table const> table;
    {
        std::lock_guard locker(m_lock);
        table = m_table;
    }
    if (!table)
        return;

    bool sweep = false;
    for (auto const& entry : *table) {
        Link* const link = entry.second.operator->();
        if (link == nullptr) {
            sweep = true;
            continue;
        }
        dvrDataObserverInterface<T>* observer = nullptr;
        {
            std::lock_guard guard(link->lock);
            if (link->observer != nullptr && link->notifier != nullptr) {
                observer = link->observer;
                ++link->running;
            }
        }
        if (observer == nullptr) {
            sweep = true;
            continue;
        }
        {
            // Counts the delivery off again however the callback ends; the snapshot keeps the link.
            struct Running {
                Link& link;
                dvr::detail::DeliveryOnThisThread here{&link};
                ~Running()
                {
                    std::lock_guard guard(link.lock);
                    --link.running;
                    link.ended.notify_all();
                }
            } const running{*link};
            observer->callback(*this, value);
        }
        std::lock_guard guard(link->lock);
        if (link->observer == nullptr)
            sweep = true;
    }

    {
        // The current table's handles change only under the lock (see m_table).
        std::lock_guard locker(m_lock);
        if (table == m_table)
            table.reset();
    }
    table.reset();
    if (sweep)
        cleanUp();
}

template <typename T> void dvrDataNotifier<T>::detachObservers()
{
    std::shared_ptr<Table> table;
    {
        std::lock_guard locker(m_lock);
        table.swap(m_table);
    }
    if (!table)
        return;
    for (auto const& entry : *table) {
        if (!entry.second)
            continue;
        std::unique_lock guard(entry.second->lock);
        entry.second->notifier = nullptr;
        entry.second->waitForOtherThreads(guard);
    }
}

template <typename T> void dvrDataNotifier<T>::cleanUp()
{
    std::unique_lock locker(m_lock, std::try_to_lock);
    if (!locker.owns_lock() || !m_table)
        return;
    // First only look, so that a table a walk holds is copied only when something is to go.
    auto const dead = [](dvrSharedObject<Link> const& link, bool cut) {
        if (!link)
            return true;
        std::unique_lock guard(link->lock, std::try_to_lock);
        if (!guard.owns_lock() || link->observer != nullptr)
            return false;
        if (cut)
            link->notifier = nullptr;
        return true;
    };
    bool any = false;
    for (auto const& entry : *m_table)
        if (dead(entry.second, false)) {
            any = true;
            break;
        }
    if (!any)
        return;
    Table& table = writableTableLocked();
    std::erase_if(table, [&](auto const& entry) { return dead(entry.second, true); });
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
                std::unique_lock guard(link->lock);
                link->observer = nullptr;
                link->waitForOtherThreads(guard);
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
