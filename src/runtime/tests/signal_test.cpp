// Signals and slots: delivery, connecting and disconnecting, exceptions, and disconnects racing with
// deliveries on other threads.
#include "runtime/signal.h"

#include "runtime/tests/bounded_wait.h"
#include "testing/case_check.h"
#include "testing/eventually.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using dvr::testing::eventually;

namespace {

using bounded_wait::BoundedThread;
using bounded_wait::Gate;

// storeSingle and storePair are plain functions with no object to write to, so their results land
// in globals. These outlive a test, which is why the test using them resets both before it emits.
int g_single = 0;
std::pair<int, int> g_pair{0, 0};

void storeSingle(int value)
{
    g_single = value;
}

void storePair(int first, int second)
{
    g_pair = {first, second};
}

// Owner of a member slot, disconnecting it first in its destructor as owners do.
struct PairReceiver {
    // Waiting keeps this object alive until a delivery on another thread has left onPair, which
    // writes to received.
    ~PairReceiver() { slot.disconnectAll(dvr::WaitMode::Wait); }
    void onPair(int first, int second) { received = {first, second}; }

    std::pair<int, int> received{0, 0};
    dvr::MemberSlot<PairReceiver, int, int> slot{this, &PairReceiver::onPair};
};

// Counts its deliveries and runs an optional action inside each.
class CountingSlot : public dvr::Slot<> {
public:
    // The disconnect has to happen in this class's destructor: by the time the base destructor
    // runs, calls and action are already destroyed and the override below can no longer be reached
    // by a virtual call.
    ~CountingSlot() override { disconnectAll(dvr::WaitMode::Wait); }

    void receiveSignal() override
    {
        // Counted before the action runs, so a delivery whose action throws still shows up as one
        // call.
        ++calls;
        if (action)
            action();
    }

    // Atomic because the test with several emitting threads runs receiveSignal on the same slot
    // concurrently.
    std::atomic<int> calls{0};
    // Read without a lock on each delivery, so a test sets it before the first emission that can
    // reach the slot.
    std::function<void()> action;
};

SUITE(Signal)
{
    TEST(ConnectEmitAndDisconnectFromEitherSide)
    {
        g_single = 0;
        g_pair = {0, 0};
        dvr::Signal<int> single;
        dvr::Signal<int, int> pair;
        dvr::StaticSlot<int> singleSlot(&storeSingle);
        dvr::StaticSlot<int, int> pairSlot(&storePair);
        PairReceiver receiver;
        CHECK(!single.hasConnections() && !pair.hasConnections());
        CHECK(!singleSlot.hasConnections() && !pairSlot.hasConnections() && !receiver.slot.hasConnections());

        single.connect(singleSlot);
        pair.connect(pairSlot);
        pair.connect(receiver.slot);
        CHECK(single.hasConnections() && pair.hasConnections());
        CHECK(singleSlot.hasConnections() && pairSlot.hasConnections() && receiver.slot.hasConnections());

        single.signal(1);
        pair.signal(2, 3);
        CHECK_EQUAL(1, g_single);
        CHECK(g_pair == std::make_pair(2, 3));
        CHECK(receiver.received == std::make_pair(2, 3));

        // Disconnecting from the slot's side must leave the other slot of the same signal alone:
        // after the next emission pairSlot has stored (12, 13) while the receiver still holds (2,
        // 3).
        receiver.slot.disconnectAll(dvr::WaitMode::Wait);
        CHECK(!receiver.slot.hasConnections());
        single.signal(11);
        pair.signal(12, 13);
        CHECK_EQUAL(11, g_single);
        CHECK(g_pair == std::make_pair(12, 13));
        CHECK(receiver.received == std::make_pair(2, 3));

        // The member slot left from its own side; the signal's count must have dropped with it.
        pair.disconnect(pairSlot, dvr::WaitMode::Wait);
        CHECK(!pair.hasConnections());
        CHECK(!pairSlot.hasConnections());

        // A slot that was disconnected can be connected again. Only the receiver is linked now, so
        // g_pair stays at (12, 13) while the receiver gets (20, 21).
        pair.connect(receiver.slot);
        pair.signal(20, 21);
        CHECK(receiver.received == std::make_pair(20, 21));
        CHECK(g_pair == std::make_pair(12, 13));

        pair.disconnectAll(dvr::WaitMode::Wait);
        CHECK(!pair.hasConnections() && !receiver.slot.hasConnections());
        // Emitting with no slot connected is allowed and changes nothing, so both stored pairs
        // keep their earlier values.
        pair.signal(30, 31);
        CHECK(receiver.received == std::make_pair(20, 21));
        CHECK(g_pair == std::make_pair(12, 13));
    }

    TEST(RepeatedConnectAndForeignDisconnectKeepOneConnection)
    {
        dvr::Signal<> signal;
        CountingSlot connected;
        CountingSlot stranger;
        // Disconnecting a slot that was never connected has no effect, tried here on an empty
        // signal and further down on one that has another slot.
        signal.disconnect(stranger, dvr::WaitMode::Wait);
        CHECK(!signal.hasConnections() && !stranger.hasConnections());

        signal.connect(connected);
        // Connecting the same slot twice keeps a single link, so the emission below raises calls
        // to 1 and not 2.
        signal.connect(connected);
        signal.signal();
        CHECK_EQUAL(1, connected.calls.load());

        signal.disconnect(stranger, dvr::WaitMode::Wait);
        signal.signal();
        CHECK_EQUAL(2, connected.calls.load());

        // One disconnect ends everything: the second connect counted nothing.
        signal.disconnect(connected, dvr::WaitMode::NoWait);
        CHECK(!signal.hasConnections() && !connected.hasConnections());
    }

    TEST(DestroyedSignalLeavesItsSlotsUnconnected)
    {
        // Declared outside the inner block so that it outlives the first signal, whose destructor
        // has to drop the link from the slot's side too.
        CountingSlot slot;
        {
            dvr::Signal<> signal;
            signal.connect(slot);
            CHECK(slot.hasConnections());
        }
        CHECK(!slot.hasConnections());
        // The slot stays usable with another signal. Its count of 1 comes from this signal alone,
        // as the first one never emitted.
        dvr::Signal<> other;
        other.connect(slot);
        other.signal();
        CHECK_EQUAL(1, slot.calls.load());
    }

    TEST(SlotConnectedDuringEmissionIsReachedByTheNextOne)
    {
        dvr::Signal<> signal;
        CountingSlot connecting;
        CountingSlot late;
        // Connects from inside a running emission, which must neither block nor extend that
        // emission. The action runs again in the second emission, where the repeated connect adds
        // nothing, so late ends at one call.
        connecting.action = [&] { signal.connect(late); };
        signal.connect(connecting);
        signal.signal();
        CHECK_EQUAL(0, late.calls.load());
        signal.signal();
        CHECK_EQUAL(1, late.calls.load());
    }

    TEST(DisconnectingWithoutWaitingInsideTheDeliveryFinishesIt)
    {
        struct Case {
            char const* name;
            std::function<void(dvr::Signal<>&, CountingSlot&)> disconnect;
        };
        // Each entry ends the same link by a different route. All pass NoWait, since the call is
        // made from within the very delivery that a wait would be for.
        Case const cases[] = {
            {"slot disconnects itself",
             [](dvr::Signal<>&, CountingSlot& slot) { slot.disconnectAll(dvr::WaitMode::NoWait); }},
            {"slot disconnects the signal's slots",
             [](dvr::Signal<>& signal, CountingSlot&) { signal.disconnectAll(dvr::WaitMode::NoWait); }},
            {"slot disconnects itself from the signal",
             [](dvr::Signal<>& signal, CountingSlot& slot) { signal.disconnect(slot, dvr::WaitMode::NoWait); }},
        };
        for (Case const& c : cases) {
            dvr::Signal<> signal;
            CountingSlot slot;
            bool connectedInside = false;
            slot.action = [&] {
                c.disconnect(signal, slot);
                // hasConnections also counts a delivery in progress, so it is sampled here, inside
                // the delivery, and checked after the emission. It must be true here and false
                // once signal() has returned.
                connectedInside = slot.hasConnections();
            };
            signal.connect(slot);
            signal.signal();
            CHECK_CASE(c.name, connectedInside); // the delivery is still in flight
            CHECK_CASE(c.name, !slot.hasConnections() && !signal.hasConnections());
            // A second emission proves that the link is really gone: calls stays at 1.
            signal.signal();
            CHECK_CASE_EQUAL(c.name, 1, slot.calls.load());
        }
    }

    TEST(ReferenceArgumentsAreSharedAndValueArgumentsCopied)
    {
        struct Appender {
            void onReference(std::string& text) { text += "x"; }
            void onValue(std::string text) { text += "x"; }
            dvr::MemberSlot<Appender, std::string&> referenceSlot{this, &Appender::onReference};
            dvr::MemberSlot<Appender, std::string> valueSlot{this, &Appender::onValue};
        };
        Appender first;
        Appender second;
        dvr::Signal<std::string&> byReference;
        dvr::Signal<std::string> byValue;
        byReference.connect(first.referenceSlot);
        byReference.connect(second.referenceSlot);
        byValue.connect(first.valueSlot);
        byValue.connect(second.valueSlot);
        std::string text = "a";
        // Both slots append to the caller's own string, so "a" becomes "ax" and then "axx".
        byReference.signal(text);
        CHECK_EQUAL("axx", text);
        // Each slot appends to its own copy, so the caller's string is still "axx" afterwards.
        byValue.signal(text);
        CHECK_EQUAL("axx", text);
        byReference.disconnectAll(dvr::WaitMode::Wait);
        byValue.disconnectAll(dvr::WaitMode::Wait);
    }

    // A delivery that ends in an exception must still end: a waiting disconnect, and the destructors,
    // would otherwise block for ever on a delivery counted as in flight.
    TEST(ThrowingSlotStopsTheEmissionAndEndsItsDelivery)
    {
        // Held by unique_ptr rather than as locals so that the failure path below can release them
        // and skip their destructors.
        auto signal = std::make_unique<dvr::Signal<>>();
        auto slots = std::make_unique<CountingSlot[]>(2); // ascending addresses: delivery order
        slots[0].action = [] { throw std::runtime_error("slot failed"); };
        signal->connect(slots[0]);
        signal->connect(slots[1]);

        CHECK_THROW(signal->signal(), std::runtime_error);
        CHECK_EQUAL(1, slots[0].calls.load());
        CHECK_EQUAL(0, slots[1].calls.load());

        // NoWait lets a delivery that never ended show up as a failed check instead of a hang.
        // With the link removed, hasConnections can only still be true because of such a delivery.
        signal->disconnect(slots[0], dvr::WaitMode::NoWait);
        bool const ended = !slots[0].hasConnections();
        CHECK(ended);
        if (!ended) {
            // Destroying them would hang: leave them to the leak checker.
            signal.release();
            slots.release();
            return;
        }
        // The signal must still work after the exception. slots[0] is disconnected, so only
        // slots[1] is called, for the first time.
        signal->signal();
        CHECK_EQUAL(1, slots[1].calls.load());
    }

    // The disconnect stops new deliveries at once, but the delivery already in flight completes.
    TEST(DisconnectWithoutWaitingWhileAnotherThreadDelivers)
    {
        struct Hold {
            Gate entered;
            Gate release;
        };
        // Static so that the lambda can use it without a capture. It keeps its value between runs
        // of the test, hence the reset on the next line.
        static std::atomic<int> s_count{0};
        s_count = 0;
        dvr::Signal<Hold*> signal;
        dvr::StaticSlot<Hold*> slot([](Hold* hold) {
            // A null argument makes a delivery that returns at once, which lets the test thread
            // emit without blocking on the gates.
            if (hold != nullptr) {
                hold->entered.open();
                hold->release.wait();
            }
            ++s_count;
        });
        signal.connect(slot);
        signal.signal(nullptr);
        CHECK_EQUAL(1, s_count.load());

        Hold hold;
        BoundedThread emitter([&] { signal.signal(&hold); });
        REQUIRE CHECK(hold.entered.wait());
        // This thread opens release only further down, so waiting here would be waiting for a
        // delivery that cannot end yet.
        slot.disconnectAll(dvr::WaitMode::NoWait);
        signal.signal(nullptr);
        CHECK_EQUAL(1, s_count.load());
        CHECK(slot.hasConnections()); // the delivery in flight still counts
        hold.release.open();
        emitter.join();
        // One call came from the first null emission and one from the held delivery. The null
        // emission after the disconnect added none.
        CHECK_EQUAL(2, s_count.load());
        CHECK(!slot.hasConnections() && !signal.hasConnections());
    }

    // Thread B delivers to the first slot and blocks there; thread C then disconnects or destroys. C
    // must return only after B's delivery has, and a destroyed signal's emission calls no further slot.
    struct Observed {
        Gate entered;
        Gate release;
        Gate actionDone;
        std::atomic<bool> deliveryReturned{false};
        std::atomic<bool> actionDoneBeforeDeliveryReturned{false};
        std::atomic<bool> deliveryReturnedWhenActionDone{false};
        std::atomic<int> probeCalls{0};
        std::atomic<int> laterSlotCalls{0};
    };

    // Receives true from thread B's emission and false from the test thread's probes.
    class ProbeSlot : public dvr::Slot<bool> {
    public:
        explicit ProbeSlot(Observed& observed) : m_observed(observed) {}
        ~ProbeSlot() override { disconnectAll(dvr::WaitMode::Wait); }

        void receiveSignal(bool fromEmitter) override
        {
            // Probes are only counted and never block, even on the slot that is holding B's
            // delivery, so the test thread can emit freely while B waits.
            if (!fromEmitter) {
                ++m_observed.probeCalls;
            } else if (!holds) {
                ++m_observed.laterSlotCalls;
            } else {
                m_observed.entered.open();
                m_observed.release.wait();
                // Sampled as the last step before the delivery ends. If C's action had returned
                // early, its gate could already be open here.
                m_observed.actionDoneBeforeDeliveryReturned = m_observed.actionDone.isOpen();
                m_observed.deliveryReturned = true;
            }
        }

        // Set before the slot is connected and not changed afterwards, so deliveries can read it
        // without synchronisation.
        bool holds = false;

    private:
        Observed& m_observed;
    };

    // A signal with two slots; the one that holds B's delivery comes first in delivery order.
    struct RaceFixture {
        RaceFixture()
        {
            // Delivery follows slot addresses, and two separate heap allocations may come in
            // either order. std::less gives a total order even for unrelated pointers. The swap
            // must come before holds is set, so that the blocking slot is the lower one.
            if (std::less<ProbeSlot*>()(later.get(), first.get()))
                std::swap(first, later);
            first->holds = true;
            signal->connect(*first);
            signal->connect(*later);
        }

        // Declared first and so destroyed last, because both slots keep a reference to it and
        // their destructors may still wait for a delivery that writes to it.
        Observed observed;
        std::unique_ptr<dvr::Signal<bool>> signal = std::make_unique<dvr::Signal<bool>>();
        std::unique_ptr<ProbeSlot> first = std::make_unique<ProbeSlot>(observed);
        std::unique_ptr<ProbeSlot> later = std::make_unique<ProbeSlot>(observed);
    };

    TEST(WaitingDisconnectReturnsOnlyAfterTheDeliveryInFlight)
    {
        // Whether the disconnect has started, from the test thread: a probe emission skips the first
        // slot, or, while the signal is being destroyed, the later slot has already lost its link.
        auto const probeSkipsFirst = [](RaceFixture& f) {
            // With both slots linked, a probe raises the count by two, say from 4 to 6, and the
            // result is false. Once the first slot is skipped it goes from 4 to 5, and the result
            // is true.
            int const before = f.observed.probeCalls.load();
            f.signal->signal(false);
            return f.observed.probeCalls.load() == before + 1; // only the later slot answered
        };
        struct Case {
            char const* name;
            std::function<void(RaceFixture&)> action;
            std::function<bool(RaceFixture&)> started;
            // Expected calls from B's emission after its held delivery ends: 1 where the signal
            // lives on and goes on to the later slot, 0 where it is destroyed.
            int laterSlotCalls;
        };
        Case const cases[] = {
            {"signal disconnects the slot", [](RaceFixture& f) { f.signal->disconnect(*f.first, dvr::WaitMode::Wait); },
             probeSkipsFirst, 1},
            {"slot disconnects everything", [](RaceFixture& f) { f.first->disconnectAll(dvr::WaitMode::Wait); },
             probeSkipsFirst, 1},
            {"slot destroyed", [](RaceFixture& f) { f.first.reset(); }, probeSkipsFirst, 1},
            {"signal destroyed", [](RaceFixture& f) { f.signal.reset(); },
             [](RaceFixture& f) { return !f.later->hasConnections(); }, 0},
        };
        for (Case const& c : cases) {
            RaceFixture f;
            // Thread B uses this copy of the pointer because, in the last case, thread C resets
            // f.signal while B is still emitting.
            dvr::Signal<bool>* const signal = f.signal.get();
            BoundedThread emitter([signal] { signal->signal(true); });
            REQUIRE CHECK(f.observed.entered.wait());
            BoundedThread actor([&] {
                c.action(f);
                // Read straight after the action returns and before actionDone opens, so it tells
                // whether B's delivery had ended by the time C was let go.
                f.observed.deliveryReturnedWhenActionDone = f.observed.deliveryReturned.load();
                f.observed.actionDone.open();
            });
            // Must come before the check that C has not finished: a thread that had not yet begun
            // its disconnect would pass that check without proving anything.
            CHECK_CASE(c.name, eventually([&] { return c.started(f); }));
            CHECK_CASE(c.name, !actor.finished());
            f.observed.release.open();
            actor.join();
            emitter.join();
            CHECK_CASE(c.name, f.observed.deliveryReturnedWhenActionDone.load());
            CHECK_CASE(c.name, !f.observed.actionDoneBeforeDeliveryReturned.load());
            CHECK_CASE_EQUAL(c.name, c.laterSlotCalls, f.observed.laterSlotCalls.load());
        }
    }

    // Several threads emit at once while another connects and disconnects a further slot: every
    // emission reaches each steady slot exactly once.
    TEST(EmissionFromSeveralThreads)
    {
        int const emitters = 4;
        int const emissions = 2000;
        dvr::Signal<> signal;
        CountingSlot steady[3];
        CountingSlot churning;
        for (CountingSlot& slot : steady)
            signal.connect(slot);
        {
            // The inner block destroys the threads before the counts are read, since the checks
            // after it need the final totals.
            std::vector<std::unique_ptr<BoundedThread>> threads;
            for (int t = 0; t < emitters; ++t)
                threads.push_back(std::make_unique<BoundedThread>([&] {
                    for (int i = 0; i < emissions; ++i)
                        signal.signal();
                }));
            threads.push_back(std::make_unique<BoundedThread>([&] {
                // Alternates the side and the wait mode: even rounds disconnect through the signal
                // and wait, odd rounds through the slot without waiting. Every round ends with a
                // disconnect, so the slot is left unlinked.
                for (int i = 0; i < emissions; ++i) {
                    signal.connect(churning);
                    if (i % 2 == 0)
                        signal.disconnect(churning, dvr::WaitMode::Wait);
                    else
                        churning.disconnectAll(dvr::WaitMode::NoWait);
                }
            }));
        }
        // Each steady slot must see 4 * 2000 = 8000 calls: fewer means that the churning made an
        // emission skip it, more that it was called twice.
        for (CountingSlot& slot : steady)
            CHECK_EQUAL(emitters * emissions, slot.calls.load());
        // How many emissions find this slot connected depends on timing, so only an upper bound
        // holds: at most one call for each emission.
        CHECK(churning.calls.load() <= emitters * emissions);
        signal.disconnectAll(dvr::WaitMode::NoWait);
        CHECK(!churning.hasConnections());
    }
}

} // namespace
