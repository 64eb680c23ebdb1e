// Typed notifiers: registration, delivery, either side leaving (also during a delivery, on this
// thread or another), observers re-added after their link was cut, and concurrent churn.
#include "runtime/data_notifier.h"

#include "runtime/tests/bounded_wait.h"
#include "testing/case_check.h"
#include "testing/eventually.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

using bounded_wait::BoundedThread;
using bounded_wait::Gate;

// Long enough for a thread that is about to block to reach its lock; a correct run waits this long
// only where it checks that something does not happen.
constexpr std::chrono::milliseconds kBlockWindow{50};

// Owner of a member observer that counts its calls and runs an optional action inside each.
struct Probe {
    ~Probe() { observer.detachNotifiers(); }

    void onValue(dvrDataNotifyEvent<int>& event)
    {
        ++calls;
        last = event.value;
        if (action)
            action(event);
    }

    std::atomic<int> calls{0};
    std::atomic<int> last{0};
    std::function<void(dvrDataNotifyEvent<int>&)> action;
    dvrDataObserverMember<int, Probe> observer{*this, &Probe::onValue};
};

// How an observer leaves while a delivery to it runs.
enum class Leave { Detach, Destroy, Remove };

struct LeaveCase {
    char const* name;
    Leave how;
};

LeaveCase const kLeaveCases[] = {
    {"detachNotifiers", Leave::Detach},
    {"destroyed", Leave::Destroy},
    {"removeObserver", Leave::Remove},
};

// Leaves in the way given from inside its own callback, then records that the call went on to its end.
class SelfLeaving : public dvrDataObserverInterface<int>
{
public:
    struct Outcome {
        int calls = 0;
        bool finished = false;
    };

    SelfLeaving(dvrDataNotifier<int>& notifier, Leave how, Outcome& outcome)
        : m_notifier(notifier), m_how(how), m_outcome(outcome)
    {
    }
    ~SelfLeaving() override { detachNotifiers(); }

    void callback(dvrDataNotifier<int> const&, int const&) override
    {
        Outcome& outcome = m_outcome;
        ++outcome.calls;
        switch (m_how) {
        case Leave::Detach:
            detachNotifiers();
            break;
        case Leave::Destroy:
            delete this;
            break;
        case Leave::Remove:
            m_notifier.removeObserver(*this);
            break;
        }
        outcome.finished = true;
    }

private:
    dvrDataNotifier<int>& m_notifier;
    Leave const m_how;
    Outcome& m_outcome;
};

int g_freeValue = 0;
void storeFreeValue(dvrDataNotifyEvent<int>& event)
{
    g_freeValue = event.value;
}

} // namespace

SUITE(DataNotifier)
{
    TEST(DeliversToEachObserverOnceWithTheEvent)
    {
        dvrDataNotifier<int> empty;
        empty.notify(1); // nobody to call

        dvrDataNotifier<int> notifier;
        Probe probe;
        dvrDataObserver<int> freeObserver(&storeFreeValue);
        g_freeValue = 0;
        dvrDataNotifier<int> const* seenNotifier = nullptr;
        dvrDataObserverInterface<int> const* seenObserver = nullptr;
        probe.action = [&](dvrDataNotifyEvent<int>& event) {
            seenNotifier = &event.notifier;
            seenObserver = &event.observer;
        };

        notifier.addObserver(probe.observer);
        notifier.addObserver(probe.observer);
        notifier.addObserver(freeObserver);
        notifier.notify(7);
        CHECK_EQUAL(1, probe.calls.load());
        CHECK_EQUAL(7, probe.last.load());
        CHECK_EQUAL(7, g_freeValue);
        CHECK(seenNotifier == &notifier);
        CHECK(seenObserver == &probe.observer);

        Probe stranger;
        notifier.removeObserver(stranger.observer); // never added: nothing changes
        notifier.notify(8);
        CHECK_EQUAL(2, probe.calls.load());
        CHECK_EQUAL(8, g_freeValue);

        notifier.removeObserver(freeObserver);
        notifier.notify(9);
        CHECK_EQUAL(3, probe.calls.load());
        CHECK_EQUAL(8, g_freeValue);
        CHECK_EQUAL(0, stranger.calls.load());
    }

    TEST(ObserverLeavingInsideItsCallbackFinishesTheCallAndHearsNoMore)
    {
        for (LeaveCase const& c : kLeaveCases) {
            dvrDataNotifier<int> notifier;
            Probe bystander;
            SelfLeaving::Outcome outcome;
            auto* leaving = new SelfLeaving(notifier, c.how, outcome);
            notifier.addObserver(bystander.observer);
            notifier.addObserver(*leaving);

            notifier.notify(1);
            notifier.notify(2);
            CHECK_CASE_EQUAL(c.name, 1, outcome.calls);
            CHECK_CASE(c.name, outcome.finished);
            CHECK_CASE_EQUAL(c.name, 2, bystander.calls.load());
            if (c.how != Leave::Destroy)
                delete leaving;
        }
    }

    TEST(ObserverLeavingOnAnotherThreadWaitsForTheRunningDelivery)
    {
        for (LeaveCase const& c : kLeaveCases) {
            dvrDataNotifier<int> notifier;
            auto probe = std::make_unique<Probe>();
            Gate inside, release;
            std::atomic<bool> callbackDone{false};
            probe->action = [&](dvrDataNotifyEvent<int>&) {
                inside.open();
                release.wait();
                callbackDone = true;
            };
            notifier.addObserver(probe->observer);

            BoundedThread deliverer([&] { notifier.notify(1); });
            CHECK_CASE(c.name, inside.wait());

            Gate left;
            bool doneWhenLeft = false;
            BoundedThread leaver([&] {
                switch (c.how) {
                case Leave::Detach:
                    probe->observer.detachNotifiers();
                    break;
                case Leave::Destroy:
                    probe.reset();
                    break;
                case Leave::Remove:
                    notifier.removeObserver(probe->observer);
                    break;
                }
                doneWhenLeft = callbackDone;
                left.open();
            });
            CHECK_CASE(c.name, !left.wait(kBlockWindow));
            release.open();
            leaver.join();
            deliverer.join();
            CHECK_CASE(c.name, doneWhenLeft);

            notifier.notify(2);
            if (probe)
                CHECK_CASE_EQUAL(c.name, 1, probe->calls.load());
        }
    }

    TEST(NotifierDestroyedBeforeItsObservers)
    {
        Probe probe;
        std::optional<dvrDataNotifier<int>> notifier;
        notifier.emplace();
        notifier->addObserver(probe.observer);
        notifier->notify(1);
        notifier.reset(); // the probe keeps a dead entry
        probe.observer.cleanUp();

        // A new notifier in the same storage has the old one's identity.
        notifier.emplace();
        notifier->addObserver(probe.observer);
        notifier->notify(2);
        CHECK_EQUAL(2, probe.calls.load());
        CHECK_EQUAL(2, probe.last.load());

        notifier.reset();
        // The probe is destroyed last, with only dead entries left.
    }

    TEST(ReAddedObserverHearsAgain)
    {
        dvrDataNotifier<int> notifier;
        Probe probe;
        notifier.addObserver(probe.observer);
        notifier.removeObserver(probe.observer);
        notifier.notify(1);
        notifier.addObserver(probe.observer);
        notifier.notify(2);
        CHECK_EQUAL(1, probe.calls.load());

        probe.observer.detachNotifiers();
        notifier.addObserver(probe.observer);
        notifier.notify(3);
        CHECK_EQUAL(2, probe.calls.load());
        CHECK_EQUAL(3, probe.last.load());
    }

    TEST(ObserverReAddedWhileAnotherThreadDeliversHearsAgain)
    {
        // The running walk holds the table, so the sweep and the re-add work on a copy of it and
        // never wait for the delivery.
        dvrDataNotifier<int> notifier;
        Probe blocker, probe;
        Gate inside, release;
        blocker.action = [&](dvrDataNotifyEvent<int>& event) {
            if (event.value == 1) {
                inside.open();
                release.wait();
            }
        };
        notifier.addObserver(blocker.observer);
        notifier.addObserver(probe.observer);

        BoundedThread deliverer([&] { notifier.notify(1); });
        CHECK(inside.wait());
        notifier.removeObserver(probe.observer);
        Gate added;
        BoundedThread adder([&] {
            notifier.addObserver(probe.observer);
            added.open();
        });
        CHECK(added.wait()); // while the delivery still runs
        release.open();
        adder.join();
        deliverer.join();

        int const before = probe.calls;
        notifier.notify(2);
        CHECK_EQUAL(before + 1, probe.calls.load());
        CHECK_EQUAL(2, probe.last.load());
    }

    TEST(RegistrationChangesInsideADeliveryAreSafe)
    {
        // An observer added from inside a delivery of the same notifier is first called by the next
        // notify; a detachment from inside cuts every link, and the running walk calls nobody more.
        dvrDataNotifier<int> notifier;
        Probe first, second, late;
        first.action = [&](dvrDataNotifyEvent<int>& event) {
            if (event.value == 1)
                notifier.addObserver(late.observer);
            if (event.value == 3)
                notifier.detachObservers();
        };
        notifier.addObserver(first.observer);
        notifier.addObserver(second.observer);

        notifier.notify(1);
        CHECK_EQUAL(0, late.calls.load());
        notifier.notify(2);
        CHECK_EQUAL(1, late.calls.load());

        notifier.notify(3);
        CHECK_EQUAL(3, first.last.load());
        for (Probe const* other : {&second, &late})
            if (&other->observer > &first.observer) // walked after first
                CHECK_EQUAL(2, other->last.load());
        int const calls = first.calls + second.calls + late.calls;
        notifier.notify(4);
        CHECK_EQUAL(calls, first.calls + second.calls + late.calls);

        notifier.addObserver(first.observer);
        notifier.notify(5);
        CHECK_EQUAL(5, first.last.load());
    }

    TEST(ObserversNotifyingEachOtherOnTwoThreadsDoNotDeadlock)
    {
        // Each observer, called on its own thread, raises the other notifier while the other thread
        // is inside the other observer: a delivery that held its link across the call would wait for
        // the other thread for ever.
        dvrDataNotifier<int> left, right;
        Probe onLeft, onRight;
        std::atomic<int> inside{0};
        auto crossOver = [&](dvrDataNotifier<int>& other) {
            return [&inside, &other](dvrDataNotifyEvent<int>& event) {
                if (event.value != 1)
                    return;
                ++inside;
                dvr::testing::eventually([&] { return inside.load() == 2; });
                other.notify(2);
            };
        };
        onLeft.action = crossOver(right);
        onRight.action = crossOver(left);
        left.addObserver(onLeft.observer);
        right.addObserver(onRight.observer);

        BoundedThread one([&] { left.notify(1); });
        BoundedThread two([&] { right.notify(1); });
        one.join();
        two.join();
        CHECK_EQUAL(2, onLeft.calls.load());
        CHECK_EQUAL(2, onRight.calls.load());
    }

    TEST(ObserverRemovingItselfOnTwoThreadsAtOnce)
    {
        // Two deliveries to one observer run at once; each removes the observer from inside. Neither
        // removal waits for the other delivery, which is leaving too, and the observer hears no more.
        dvrDataNotifier<int> notifier;
        Probe probe;
        std::atomic<int> inside{0};
        probe.action = [&](dvrDataNotifyEvent<int>& event) {
            if (event.value != 1)
                return;
            ++inside;
            dvr::testing::eventually([&] { return inside.load() == 2; });
            notifier.removeObserver(probe.observer);
        };
        notifier.addObserver(probe.observer);

        BoundedThread one([&] { notifier.notify(1); });
        BoundedThread two([&] { notifier.notify(1); });
        one.join();
        two.join();
        CHECK_EQUAL(2, probe.calls.load());
        notifier.notify(2);
        CHECK_EQUAL(2, probe.calls.load());
    }

    TEST(ConcurrentDeliveryAndChurnStaySafe)
    {
        // Deliveries on three threads while two threads keep adding, removing, re-adding and
        // destroying observers. The sanitizers watch for calls into destroyed observers and races.
        dvrDataNotifier<int> notifier;
        Probe steady;
        notifier.addObserver(steady.observer);
        constexpr int kRounds = 300;
        {
            std::vector<std::unique_ptr<BoundedThread>> threads;
            for (int t = 0; t < 3; ++t)
                threads.push_back(std::make_unique<BoundedThread>([&] {
                    for (int i = 0; i < kRounds; ++i)
                        notifier.notify(i);
                }));
            for (int t = 0; t < 2; ++t)
                threads.push_back(std::make_unique<BoundedThread>([&] {
                    for (int i = 0; i < kRounds; ++i) {
                        auto probe = std::make_unique<Probe>();
                        notifier.addObserver(probe->observer);
                        if (i % 3 == 0) {
                            notifier.removeObserver(probe->observer);
                            notifier.addObserver(probe->observer);
                        }
                        if (i % 5 == 0)
                            notifier.cleanUp();
                    }
                }));
            threads.clear();
        }
        CHECK(steady.calls.load() > 0);
        int const before = steady.calls;
        notifier.notify(-1);
        CHECK_EQUAL(before + 1, steady.calls.load());
    }

    TEST(NotifierAndObserversDestroyedAtOnceOnTwoThreads)
    {
        for (int round = 0; round < 100; ++round) {
            auto notifier = std::make_unique<dvrDataNotifier<int>>();
            std::vector<std::unique_ptr<Probe>> probes(4);
            for (auto& probe : probes) {
                probe = std::make_unique<Probe>();
                notifier->addObserver(probe->observer);
            }
            Gate start;
            BoundedThread notifierSide([&] {
                start.wait();
                notifier->notify(round);
                notifier.reset();
            });
            BoundedThread observerSide([&] {
                start.wait();
                probes.clear();
            });
            start.open();
        }
    }
}
