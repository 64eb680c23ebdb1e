// Built-in check cases of signals and slots: connecting and disconnecting from either end, what each
// emission reaches, and a disconnect without waiting while a delivery runs on another thread.
#include "runtime/signal.h"
#include "selfcheck/self_check_registry.h"

#include <atomic>
#include <chrono>
#include <semaphore>
#include <thread>

namespace {

constexpr dvr::SelfCheckGroup kSignalChecks{"tests/SignalTest", 8};

// The values the two static slots were last given.
int s_staticValue1 = 0;
int s_staticValue2 = 0;
int s_staticValue3 = 0;

void setStaticValue1(int value)
{
    s_staticValue1 = value;
}

void setStaticValues2and3(int value2, int value3)
{
    s_staticValue2 = value2;
    s_staticValue3 = value3;
}

// Process-wide, as the checks run them: each case leaves them without connections, so the second
// pass of the runner finds them as the first did.
dvr::StaticSlot<int> s_staticSlot1(setStaticValue1);
dvr::StaticSlot<int, int> s_staticSlot2(setStaticValues2and3);

// The receiver of a member slot: keeps the two values it was last given.
class SlotOwner {
public:
    void receive(int first, int second)
    {
        value1 = first;
        value2 = second;
    }

    int value1 = 0;
    int value2 = 0;
    dvr::MemberSlot<SlotOwner, int, int> slot{this, &SlotOwner::receive};
};

using Semaphore = std::binary_semaphore;

std::atomic<int> s_deliveries = 0;

// Given two semaphores: posts the first, waits (a bounded time) on the second, then counts the
// delivery. Given none: only counts it.
void countDelivery(Semaphore* started, Semaphore* release)
{
    if (started != nullptr && release != nullptr) {
        started->release();
        (void)release->try_acquire_for(std::chrono::seconds(30));
    }
    ++s_deliveries;
}

} // namespace

DVR_SELF_CHECK(kSignalChecks, TestSignals)
{
    s_staticValue1 = s_staticValue2 = s_staticValue3 = 0;
    SlotOwner owner;
    {
        dvr::Signal<int> signal1;
        dvr::Signal<int, int> signal2;
        CHECK(!signal1.hasConnections());
        CHECK(!signal2.hasConnections());
        CHECK(!s_staticSlot1.hasConnections());
        CHECK(!s_staticSlot2.hasConnections());
        CHECK(!owner.slot.hasConnections());

        signal1.connect(s_staticSlot1);
        signal2.connect(s_staticSlot2);
        signal2.connect(owner.slot);
        CHECK(signal1.hasConnections());
        CHECK(signal2.hasConnections());
        CHECK(s_staticSlot1.hasConnections());
        CHECK(s_staticSlot2.hasConnections());
        CHECK(owner.slot.hasConnections());

        signal1.signal(1);
        CHECK_EQUAL(1, s_staticValue1);
        signal2.signal(2, 3);
        CHECK_EQUAL(2, s_staticValue2);
        CHECK_EQUAL(3, s_staticValue3);
        CHECK_EQUAL(2, owner.value1);
        CHECK_EQUAL(3, owner.value2);

        // Disconnected from the slot's end: the signals reach only the static slots.
        owner.slot.disconnectAll(dvr::WaitMode::Wait);
        CHECK(!owner.slot.hasConnections());
        signal1.signal(11);
        signal2.signal(12, 13);
        CHECK_EQUAL(11, s_staticValue1);
        CHECK_EQUAL(12, s_staticValue2);
        CHECK_EQUAL(13, s_staticValue3);
        CHECK_EQUAL(2, owner.value1);
        CHECK_EQUAL(3, owner.value2);

        // The slot-side disconnect above lowered the signal's count too: after this one it has none.
        signal2.disconnect(s_staticSlot2, dvr::WaitMode::Wait);
        CHECK(!signal2.hasConnections());
        CHECK(!s_staticSlot2.hasConnections());

        signal2.connect(owner.slot);
        signal2.signal(20, 21);
        CHECK_EQUAL(20, owner.value1);
        CHECK_EQUAL(21, owner.value2);
        CHECK_EQUAL(12, s_staticValue2);
        CHECK_EQUAL(13, s_staticValue3);

        signal2.disconnectAll(dvr::WaitMode::Wait);
        CHECK(!signal2.hasConnections());
        CHECK(!owner.slot.hasConnections());
        signal2.signal(30, 31);
        CHECK_EQUAL(20, owner.value1);
        CHECK_EQUAL(21, owner.value2);
        CHECK_EQUAL(12, s_staticValue2);
        CHECK_EQUAL(13, s_staticValue3);
        CHECK(s_staticSlot1.hasConnections());
    }
    // A slot whose only signal is gone has no connections left.
    CHECK(!s_staticSlot1.hasConnections());
    CHECK(!s_staticSlot2.hasConnections());
}

DVR_SELF_CHECK(kSignalChecks, TestSignalThreading)
{
    s_deliveries = 0;
    dvr::Signal<Semaphore*, Semaphore*> signal;
    dvr::StaticSlot<Semaphore*, Semaphore*> slot(countDelivery);
    signal.connect(slot);
    signal.signal(nullptr, nullptr);
    CHECK_EQUAL(1, s_deliveries.load());

    Semaphore started(0);
    Semaphore release(0);
    std::thread emitter([&] { signal.signal(&started, &release); });
    bool const inFlight = started.try_acquire_for(std::chrono::seconds(30));
    CHECK(inFlight);

    // Returns at once although the delivery is still running; no later emission reaches the slot.
    slot.disconnectAll(dvr::WaitMode::NoWait);
    signal.signal(nullptr, nullptr);
    CHECK_EQUAL(1, s_deliveries.load());

    // The delivery in flight completes after the disconnect.
    release.release();
    emitter.join();
    CHECK_EQUAL(2, s_deliveries.load());
    CHECK(!slot.hasConnections());
}
