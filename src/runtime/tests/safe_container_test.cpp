// The copy-on-write container: snapshots that never change, writers that build on each other, and
// old values destroyed only after the writers' lock is let go.
#include "runtime/safe_container.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace {

using IntList = std::vector<int>;

struct LockProbe;
using ProbeList = std::vector<std::shared_ptr<LockProbe>>;

// Tells, when destroyed, whether the writers' lock of its container was free at that moment (a
// broken container would keep the probing thread waiting for good).
struct LockProbe {
    explicit LockProbe(std::shared_ptr<bool> freeSeen) : seen(std::move(freeSeen)) {}
    ~LockProbe()
    {
        if (container != nullptr && seen) {
            // A mutator can be made only when no other mutator holds the lock.
            std::thread probe([this] { dvr::SafeContainer<ProbeList>::Mutator writer(*container); });
            probe.join();
            *seen = true;
        }
    }
    std::shared_ptr<bool> seen;
    dvr::SafeContainer<ProbeList>* container = nullptr;
};

} // namespace

SUITE(SafeContainer)
{
    TEST(SnapshotsStayAsTheyWereWhileWritersPublish)
    {
        dvr::SafeContainer<IntList> container(IntList{1});
        auto const before = container.get();
        {
            dvr::SafeContainer<IntList>::Mutator writer(container);
            writer->push_back(2);
            CHECK_EQUAL(1u, container.get()->size()); // nothing published yet
            writer.detach();
            writer.detach(); // harmless
        }
        CHECK_EQUAL(1u, before->size());
        CHECK_EQUAL(2u, container.get()->size());
        CHECK_EQUAL(2, container.get()->back());
    }

    TEST(MutatorWithoutDetachPublishesNothing)
    {
        dvr::SafeContainer<IntList> container;
        {
            dvr::SafeContainer<IntList>::Mutator writer(container);
            writer->push_back(7);
        }
        CHECK(container.get()->empty());
        dvr::SafeContainer<IntList>::Mutator again(container); // the lock was let go
        again.detach();
    }

    TEST(ConcurrentWritersLoseNoChange)
    {
        dvr::SafeContainer<IntList> container;
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&container, t] {
                for (int i = 0; i < 200; ++i) {
                    dvr::SafeContainer<IntList>::Mutator writer(container);
                    writer->push_back(t);
                    writer.detach();
                }
            });
        for (std::thread& thread : threads)
            thread.join();
        CHECK_EQUAL(800u, container.get()->size());
    }

    TEST(EveryPublishedValueHasTheNextNumber)
    {
        dvr::SafeContainer<IntList> container;
        CHECK_EQUAL(std::uint64_t{0}, container.getVersioned().second);
        {
            dvr::SafeContainer<IntList>::Mutator writer(container);
            writer->push_back(1);
        }
        CHECK_EQUAL(std::uint64_t{0}, container.getVersioned().second); // nothing published
        {
            dvr::SafeContainer<IntList>::Mutator writer(container); // published unchanged: still new
            writer.detach();
        }
        CHECK_EQUAL(std::uint64_t{1}, container.getVersioned().second);

        // Each writer appends one element, so a snapshot's size must equal its number.
        std::atomic<bool> done{false};
        std::atomic<int> mismatches{0};
        std::thread reader([&] {
            while (!done.load()) {
                auto const [snapshot, version] = container.getVersioned();
                if (snapshot->size() + 1 != version)
                    ++mismatches;
            }
        });
        std::vector<std::thread> writers;
        for (int t = 0; t < 2; ++t)
            writers.emplace_back([&container] {
                for (int i = 0; i < 300; ++i) {
                    dvr::SafeContainer<IntList>::Mutator writer(container);
                    writer->push_back(i);
                    writer.detach();
                }
            });
        for (std::thread& writer : writers)
            writer.join();
        done = true;
        reader.join();
        CHECK_EQUAL(0, mismatches.load());
        auto const [last, version] = container.getVersioned();
        CHECK(last == container.get());
        CHECK_EQUAL(std::uint64_t{601}, version);
    }

    TEST(OldValueDiesAfterTheLockIsReleased)
    {
        dvr::SafeContainer<ProbeList> container;
        auto freeSeen = std::make_shared<bool>(false);
        {
            dvr::SafeContainer<ProbeList>::Mutator writer(container);
            auto probe = std::make_shared<LockProbe>(freeSeen);
            probe->container = &container;
            writer->push_back(probe);
            writer.detach();
        }
        {
            dvr::SafeContainer<ProbeList>::Mutator writer(container);
            writer->clear();
            writer.detach(); // the last handle on the old list, and so the probe, goes here
        }
        CHECK(*freeSeen);
    }
}
