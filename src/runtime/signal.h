// Typed, thread-safe broadcast: a dvr::Signal calls every connected dvr::Slot on the emitting thread
// with no lock held, and a disconnect can wait until the deliveries in flight have returned.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace dvr {

// Whether a disconnect waits for the deliveries in flight on the connections it ends.
enum class WaitMode {
    // Marks the connections as disconnecting and returns at once; deliveries in flight finish later.
    NoWait = 0,
    // As NoWait, then, holding no table lock, blocks until every delivery that was in flight on those
    // connections has returned. Never use it from inside a delivery on a connection that the wait
    // covers: the wait would wait for itself.
    Wait = 1,
};

template <typename... Args> class Signal;
template <typename... Args> class Slot;

// One link between one signal and one slot, owned jointly (std::shared_ptr) by the entries of both
// parties' tables and by every emission or disconnect that holds a copy. It counts the deliveries in
// flight, so that a disconnect can stop new deliveries at once and wait for the running ones.
//
// The emission state is n >= 0 while connected with n deliveries in flight, and ~n (= -n-1) while
// disconnecting with n still in flight; -1 means nothing is left, and the thread that brings it there
// sets the disconnected mark, which is final. Used only by the parties, from any thread.
template <typename... Args> class SignalConnection {
public:
    SignalConnection(Signal<Args...>& signal, Slot<Args...>& slot) : m_signal(&signal), m_slot(&slot) {}
    SignalConnection(SignalConnection const&) = delete;
    SignalConnection& operator=(SignalConnection const&) = delete;

    // Counts one more delivery in flight. False, counting nothing, once the link is disconnecting:
    // the caller then skips the slot.
    bool startEmitting()
    {
        std::int32_t state = m_emissionState.load();
        do {
            if (state < 0)
                return false;
        } while (!m_emissionState.compare_exchange_weak(state, state + 1));
        return true;
    }

    // Stops new deliveries. With nothing in flight the link is finished here; otherwise the last
    // delivery to end finishes it. A link already disconnecting is left as it is.
    void startToDisconnect()
    {
        std::int32_t state = m_emissionState.load();
        do {
            if (state < 0)
                return;
        } while (!m_emissionState.compare_exchange_weak(state, ~state));
        if (state == 0)
            setDisconnected();
    }

    // Ends one delivery that startEmitting counted; the last one to end during a disconnect finishes
    // the link.
    void doneEmitting()
    {
        std::int32_t state = m_emissionState.load();
        std::int32_t next = 0;
        do {
            next = state >= 0 ? state - 1 : state + 1;
        } while (!m_emissionState.compare_exchange_weak(state, next));
        if (state == ~1)
            setDisconnected();
    }

    // Finishes the link: lowers both parties' live counts, then sets the mark and wakes the waiters.
    // The counts come first, so a waiter that sees the mark also sees them lowered. Both parties still
    // exist here: each party's destructor waits for the mark of every link it holds.
    void setDisconnected()
    {
        m_signal->m_liveCount.fetch_sub(1);
        m_slot->m_liveCount.fetch_sub(1);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_disconnected.store(true);
        }
        m_condition.notify_all();
    }

    // Blocks until the link is finished.
    void waitUntilDisconnected()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_condition.wait(lock, [this] { return m_disconnected.load(); });
    }

    // The mark is written under the mutex, for the waiters, and read without it by the table sweeps,
    // which would otherwise take one mutex per entry on every emission.
    bool isDisconnected() const { return m_disconnected.load(); }

    Slot<Args...>& slot() const { return *m_slot; }

private:
    std::atomic<std::int32_t> m_emissionState{0};
    std::mutex m_mutex;
    std::atomic<bool> m_disconnected{false};
    std::condition_variable m_condition;
    Signal<Args...>* m_signal;
    Slot<Args...>* m_slot;
};

// The common base of a signal and a slot: one end's table of connections, keyed by the peer's address,
// and the count of its connections not yet finished. A party's identity is its address, so parties
// are neither copied nor moved. Any thread may call it; its destructor disconnects everything and
// waits, so once it has returned no delivery touches the party any more.
//
// A disconnect cleans only the table of the party it was called on; the peer drops its stale entry at
// its own next sweep (its next connect, its next emission when it is a signal, its next disconnectAll).
template <typename Other, typename... Args> class SignalConnectionParty {
public:
    SignalConnectionParty() = default;
    SignalConnectionParty(SignalConnectionParty const&) = delete;
    SignalConnectionParty& operator=(SignalConnectionParty const&) = delete;
    virtual ~SignalConnectionParty() { disconnectAll(WaitMode::Wait); }

    // Ends every connection of this party. Connections with deliveries in flight stay in the table
    // until a later sweep; in the waiting mode the call returns only after those deliveries have.
    void disconnectAll(WaitMode mode)
    {
        std::vector<ConnectionRef> inFlight;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            for (auto entry = m_connections.begin(); entry != m_connections.end();) {
                entry->second->startToDisconnect();
                if (entry->second->isDisconnected()) {
                    entry = m_connections.erase(entry);
                    continue;
                }
                if (mode == WaitMode::Wait)
                    inFlight.push_back(entry->second);
                ++entry;
            }
        }
        for (ConnectionRef const& connection : inFlight)
            connection->waitUntilDisconnected();
    }

    // True while some connection of this party is not yet finished; read without the lock.
    bool hasConnections() const { return m_liveCount.load() != 0; }

private:
    using Connection = SignalConnection<Args...>;
    using ConnectionRef = std::shared_ptr<Connection>;

    // Removes the entries of finished connections. The caller holds m_lock.
    void sweep()
    {
        std::erase_if(m_connections, [](auto const& entry) { return entry.second->isDisconnected(); });
    }

    friend class Signal<Args...>;
    friend class SignalConnection<Args...>;

    std::map<Other const*, ConnectionRef> m_connections;
    std::mutex m_lock;
    std::atomic<std::int32_t> m_liveCount{0};
};

// The receiving end. Subclasses implement receiveSignal, which runs on the emitting thread, possibly
// on several threads at once when several threads emit; it guards its own state. Inside
// receiveSignal a slot may connect, emit and disconnect, but it disconnects itself (or everything
// from the emitting signal) only with WaitMode::NoWait, and never destroys itself or the emitting
// signal.
//
// A subclass calls disconnectAll(WaitMode::Wait) at the start of its own destructor, while it is
// still the concrete slot, as MemberSlot and StaticSlot do: a delivery on another thread must not see
// the object half destroyed.
template <typename... Args> class Slot : public SignalConnectionParty<Signal<Args...>, Args...> {
public:
    ~Slot() override { this->disconnectAll(WaitMode::Wait); }

    virtual void receiveSignal(Args... args) = 0;

protected:
    Slot() = default;
};

// The sending end. Emitting copies the live connections under the table lock, releases the lock and
// then calls the slots one after the other in ascending address order, each at most once; a slot
// connected during an emission is first reached by the next one, and one disconnected before its turn
// is skipped. Any thread may connect, emit and disconnect. Destroying the signal disconnects every
// slot and waits for the deliveries in flight; an emission running on another thread then calls no
// further slot.
template <typename... Args> class Signal : public SignalConnectionParty<Slot<Args...>, Args...> {
    using SlotParty = SignalConnectionParty<Signal<Args...>, Args...>;
    using Connection = SignalConnection<Args...>;
    using ConnectionRef = std::shared_ptr<Connection>;

public:
    Signal() = default;

    // Links the slot to this signal. A slot already connected and not disconnected keeps its one
    // connection. Also sweeps both tables.
    void connect(Slot<Args...>& slot)
    {
        SlotParty& slotParty = slot;
        // The only place that holds two table locks: always the signal's before the slot's.
        std::lock_guard<std::mutex> signalLock(this->m_lock);
        std::lock_guard<std::mutex> slotLock(slotParty.m_lock);
        ConnectionRef& entry = this->m_connections[&slot];
        if (!entry || entry->isDisconnected()) {
            entry = std::make_shared<Connection>(*this, slot);
            slotParty.m_connections[this] = entry;
            this->m_liveCount.fetch_add(1);
            slotParty.m_liveCount.fetch_add(1);
        }
        this->sweep();
        slotParty.sweep();
    }

    // Calls receiveSignal(args...) on every connected slot, on this thread. A reference argument
    // reaches every slot as the same object; a value argument is passed on by value. An exception
    // from a slot leaves at once and reaches the caller; the remaining slots are not called.
    void signal(Args... args)
    {
        std::vector<ConnectionRef> connections;
        {
            std::lock_guard<std::mutex> lock(this->m_lock);
            connections.reserve(this->m_connections.size());
            for (auto entry = this->m_connections.begin(); entry != this->m_connections.end();) {
                if (entry->second->isDisconnected()) {
                    entry = this->m_connections.erase(entry);
                    continue;
                }
                connections.push_back(entry->second);
                ++entry;
            }
        }
        for (ConnectionRef const& connection : connections) {
            if (!connection->startEmitting())
                continue;
            Delivery delivery(*connection);
            connection->slot().receiveSignal(args...);
        }
    }

    // Ends this signal's connection to the slot; a slot not in the table is ignored. In the waiting
    // mode, returns once the deliveries in flight on that connection have returned.
    void disconnect(Slot<Args...> const& slot, WaitMode mode)
    {
        ConnectionRef inFlight;
        {
            std::lock_guard<std::mutex> lock(this->m_lock);
            auto const entry = this->m_connections.find(&slot);
            if (entry == this->m_connections.end())
                return;
            entry->second->startToDisconnect();
            if (entry->second->isDisconnected())
                this->m_connections.erase(entry);
            else if (mode == WaitMode::Wait)
                inFlight = entry->second;
        }
        if (inFlight)
            inFlight->waitUntilDisconnected();
    }

private:
    // Ends one counted delivery however receiveSignal leaves, also by an exception: a delivery left
    // counted would make every later waiting disconnect of that connection, and the destructors of
    // both parties, block for ever.
    class Delivery {
    public:
        explicit Delivery(Connection& connection) : m_connection(connection) {}
        Delivery(Delivery const&) = delete;
        Delivery& operator=(Delivery const&) = delete;
        ~Delivery() { m_connection.doneEmitting(); }

    private:
        Connection& m_connection;
    };
};

// A slot that calls one member function of its owner; it is usually a member of that owner. The owner
// calls disconnectAll(WaitMode::Wait) on it near the start of its own destructor, before tearing down
// what the target uses: the slot's own destructor runs only after the owner's destructor body.
template <typename Owner, typename... Args> class MemberSlot : public Slot<Args...> {
public:
    using Target = void (Owner::*)(Args...);

    // Unconnected. owner must outlive the slot's connections.
    MemberSlot(Owner* owner, Target target) : m_owner(owner), m_target(target) {}
    ~MemberSlot() override { this->disconnectAll(WaitMode::Wait); }

    void receiveSignal(Args... args) override { (m_owner->*m_target)(args...); }

private:
    Owner* m_owner;
    Target m_target;
};

// A slot that calls a free function.
template <typename... Args> class StaticSlot : public Slot<Args...> {
public:
    using Target = void (*)(Args...);

    // Unconnected.
    explicit StaticSlot(Target target) : m_target(target) {}
    ~StaticSlot() override { this->disconnectAll(WaitMode::Wait); }

    void receiveSignal(Args... args) override { m_target(args...); }

private:
    Target m_target;
};

} // namespace dvr
