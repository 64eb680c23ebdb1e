// The read/write lock, its lockers and the re-entrant critical section, with helper threads that
// hold the lock while the test thread tries it.
#include "runtime/mutex.h"
#include "runtime/recursive_critical_section.h"

#include "testing/assert_capture.h"
#include "testing/case_check.h"
#include "testing/eventually.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using dvr::testing::eventually;

namespace {

using namespace std::chrono_literals;

// A thread that takes the mutex, reports that it holds it, and keeps it until released.
class Holder
{
public:
    // The first argument of lock is the try flag, so false here means wait until the lock is free.
    // The thread works on the caller's mutex by reference, so the mutex must outlive the holder.
    Holder(dvrMutex& mutex, bool ro) : m_thread([this, &mutex, ro] {
        mutex.lock(false, ro);
        m_holding = true;
        m_release.wait();
        mutex.unlock();
    })
    {
        // Without this wait a test could try the mutex before the thread has taken it, and would
        // find it free.
        eventually([this] { return m_holding.load(); });
    }
    ~Holder() { release(); }

    void release()
    {
        // A test may call release itself and the destructor calls it again. After the first join
        // the thread is no longer joinable, so the latch is not counted down below zero.
        if (m_thread.joinable()) {
            m_release.count_down();
            // The thread unlocks before it ends, so the mutex is given back by the time release
            // returns.
            m_thread.join();
        }
    }

private:
    // Members are initialized in declaration order, and the thread uses this flag and the latch as
    // soon as it starts. Both must therefore stay above m_thread.
    std::atomic<bool> m_holding{false};
    std::latch m_release{1};
    std::thread m_thread;
};

// Answers from another thread whether it could take the mutex at once (and lets it go again).
bool otherThreadCanTake(dvrMutex& mutex, bool ro)
{
    // A plain bool is enough, because the join orders the thread's write before the read below.
    bool taken = false;
    std::thread([&] {
        // Taking and unlocking both happen on the helper thread, since a re-entrant mutex keeps
        // track of the thread that holds it.
        taken = mutex.lock(true, ro);
        if (taken)
            mutex.unlock();
    }).join();
    return taken;
}

int otherThreadStatus(dvrMutex const& mutex)
{
    // The status is that of the calling thread, so the question has to be put from a new thread
    // rather than from the one that holds the lock.
    int status = -1;
    std::thread([&] { status = mutex.thisThreadLockStatus(); }).join();
    return status;
}

SUITE(Mutex)
{
    TEST(TryFailsAtOnceAndLeavesNothingBehind)
    {
        for (bool reentrant : {false, true}) {
            dvrMutex mutex(reentrant);
            {
                Holder reader(mutex, true);
                // One reader inside is enough to refuse a writer, while the next check lets a
                // second reader in.
                CHECK_CASE(reentrant, !mutex.lock(true, false));
                CHECK_CASE(reentrant, otherThreadCanTake(mutex, true)); // readers share
                // A refused try must not count as a level. This bites in the re-entrant round,
                // because a non-re-entrant mutex reports unlocked even to its holder.
                CHECK_CASE_EQUAL(reentrant, int(DVR_MUTEX_UNLOCKED), mutex.thisThreadLockStatus());
            }
            {
                Holder writer(mutex, false);
                CHECK_CASE(reentrant, !mutex.lock(true, true));
                CHECK_CASE(reentrant, !mutex.lock(true, false));
                CHECK_CASE_EQUAL(reentrant, int(DVR_MUTEX_UNLOCKED), mutex.thisThreadLockStatus());
            }
            // Nothing was left behind: the mutex is free for a writer.
            CHECK_CASE(reentrant, mutex.lock(true, false));
            mutex.unlock();
            CHECK_CASE(reentrant, otherThreadCanTake(mutex, false));
        }
    }

    TEST(QueuedWriterGoesBeforeLaterReaders)
    {
        dvrMutex mutex(false);
        std::mutex orderLock;
        std::vector<std::string> order;
        auto record = [&](char const* who) {
            std::lock_guard guard(orderLock);
            order.emplace_back(who);
        };

        Holder firstReader(mutex, true);
        std::thread writer([&] {
            mutex.lock(false, false);
            record("writer");
            mutex.unlock();
        });
        // Once the writer waits for the reader inside, even a try for reading fails.
        CHECK(eventually([&] {
            // Until the writer has queued, this try succeeds and must be undone, or the test's own
            // read lock would keep the writer out. The first refused try proves that the writer is
            // waiting.
            bool const got = mutex.lock(true, true);
            if (got)
                mutex.unlock();
            return !got;
        }));
        std::thread laterReader([&] {
            mutex.lock(false, true);
            record("reader");
            mutex.unlock();
        });
        std::this_thread::sleep_for(20ms); // a faulty lock would let the later reader in now
        {
            std::lock_guard guard(orderLock);
            // Both threads must still be outside: the writer is held up by firstReader, and the
            // later reader by the queued writer.
            CHECK(order.empty());
        }
        firstReader.release(); // the last reader's unlock lets the writer in
        writer.join();
        laterReader.join();
        // REQUIRE ends the test on a wrong size, so the indexing below stays in range.
        REQUIRE CHECK_EQUAL(2u, order.size());
        // Each thread records its name while it holds the mutex, so the order of the entries is
        // the order of entry.
        CHECK_EQUAL("writer", order[0]);
        CHECK_EQUAL("reader", order[1]);
    }

    TEST(ReentrantWriteNestsReadsAndWrites)
    {
        dvrMutex mutex(true);
        CHECK(mutex.lock(false, false));
        CHECK(mutex.lock(false, true));
        CHECK(mutex.lock(true, false));
        // The nested read at the second level does not weaken the status; the thread still counts
        // as a writer.
        CHECK_EQUAL(int(DVR_MUTEX_WRITE), mutex.thisThreadLockStatus());
        CHECK_EQUAL(int(DVR_MUTEX_UNLOCKED), otherThreadStatus(mutex));
        // Three locks need three unlocks. The try comes before each unlock, so at levels 3, 2 and
        // 1 even a reader from outside must be refused.
        for (int level = 3; level > 0; --level) {
            CHECK_CASE(level, !otherThreadCanTake(mutex, true));
            mutex.unlock();
        }
        CHECK_EQUAL(int(DVR_MUTEX_UNLOCKED), mutex.thisThreadLockStatus());
        CHECK(otherThreadCanTake(mutex, false));
    }

    TEST(ReentrantReadAskedForWriteStaysShared)
    {
        dvrMutex mutex(true);
        CHECK(mutex.lock(false, true));
        {
            dvr::testing::ExpectAsserts expected;
            // The request returns true and raises one assert, but the lock stays a read lock, as
            // the checks after this block show.
            CHECK(mutex.lock(false, false));
            CHECK_EQUAL(1u, expected.count());
        }
        CHECK_EQUAL(int(DVR_MUTEX_READ), mutex.thisThreadLockStatus());
        CHECK(otherThreadCanTake(mutex, true));
        CHECK(!otherThreadCanTake(mutex, false));
        // The write request counted as a second level although it gave no write access, so two
        // unlocks are needed before a writer gets in.
        mutex.unlock();
        mutex.unlock();
        CHECK(otherThreadCanTake(mutex, false));
    }

    TEST(ChangeToReadOnlyLetsReadersInAndKeepsWritersOut)
    {
        dvrMutex mutex(false);
        CHECK(mutex.lock(false, true));
        CHECK(!mutex.changeToReadOnly()); // held for reading only
        mutex.unlock();
        CHECK(!mutex.changeToReadOnly()); // not held at all

        CHECK(mutex.lock(false, false));
        CHECK(!otherThreadCanTake(mutex, true));
        CHECK(mutex.changeToReadOnly());
        CHECK(otherThreadCanTake(mutex, true));

        std::atomic<bool> writerIn{false};
        std::thread writer([&] {
            mutex.lock(false, false);
            writerIn = true;
            mutex.unlock();
        });
        std::this_thread::sleep_for(20ms);
        CHECK(!writerIn);
        // One unlock is enough, because the change to read-only turns the existing level into a
        // read level and adds none.
        mutex.unlock(); // the downgraded holder leaves
        writer.join();
        CHECK(writerIn);
    }

    TEST(NonReentrantMutexReportsNoThreadStatus)
    {
        dvrMutex mutex(false);
        for (bool ro : {false, true}) {
            mutex.lock(false, ro);
            // This thread does hold the mutex here. Unlocked is still the answer, so the status of
            // a non-re-entrant mutex says nothing about who holds it.
            CHECK_CASE_EQUAL(ro, int(DVR_MUTEX_UNLOCKED), mutex.thisThreadLockStatus());
            mutex.unlock();
        }
    }

    TEST(WritersExcludeEveryoneUnderLoad)
    {
        // Writers keep two fields equal only while they hold the mutex; readers must never see
        // them differ. The thread sanitizer also reports a race should exclusion fail.
        for (bool reentrant : {false, true}) {
            dvrMutex mutex(reentrant);
            // Plain integers on purpose: the mutex is all that orders access to them.
            long first = 0;
            long second = 0;
            std::atomic<int> torn{0};
            std::vector<std::thread> threads;
            for (int t = 0; t < 6; ++t) {
                threads.emplace_back([&, t] {
                    for (int i = 0; i < 2000; ++i) {
                        // Threads 0 and 1 write, threads 2 to 5 read.
                        if (t < 2) {
                            dvrMutexLocker locker(mutex);
                            ++first;
                            // Yielding between the two increments widens the moment in which a
                            // reader let in wrongly would see them differ.
                            std::this_thread::yield();
                            ++second;
                        } else {
                            dvrReadOnlyMutexLocker locker(mutex);
                            if (first != second)
                                ++torn;
                        }
                    }
                });
            }
            for (auto& thread : threads)
                thread.join();
            CHECK_CASE_EQUAL(reentrant, 0, torn.load());
            // Two writers with 2000 rounds each make 4000; a smaller sum means that increments
            // were lost between the writers.
            CHECK_CASE_EQUAL(reentrant, 4000L, first);
        }
    }

    TEST(SelfCheckPasses)
    {
        dvr::testing::ExpectAsserts asserts;
        dvrMutex::runUnitTest();
        for (auto const& report : asserts.asserts())
            CHECK_EQUAL("", report);
    }
}

SUITE(MutexLocker)
{
    TEST(FailedTryHoldsNothingAndUnlockMakesItReusable)
    {
        dvrMutex mutex(false);
        Holder writer(mutex, false);
        // Starts as true, so that false below proves the locker reported the failed try.
        bool result = true;
        {
            dvrMutexLocker locker(mutex, &result, true);
            CHECK(!result);
        } // the destructor releases nothing
        writer.release();
        CHECK(otherThreadCanTake(mutex, false));

        dvrMutexLocker locker;
        // The arguments after the mutex are try and read-only, in the same order as for
        // dvrMutex::lock.
        CHECK(locker.lock(mutex, true, false));
        CHECK(!otherThreadCanTake(mutex, true));
        locker.unlock();
        CHECK(otherThreadCanTake(mutex, false));
        CHECK(locker.lock(mutex, false, true)); // reusable after unlock
        CHECK(otherThreadCanTake(mutex, true));
        CHECK(!otherThreadCanTake(mutex, false));
    }

    TEST(LockingABusyLockerIsReported)
    {
        dvrMutex first(false);
        dvrMutex second(false);
        dvrMutexLocker locker(first);
        {
            dvr::testing::ExpectAsserts expected;
            // The locker gives up first and takes second, returning true with one assert. The
            // checks below find first free and second held.
            CHECK(locker.lock(second, true, false));
            CHECK_EQUAL(1u, expected.count());
        }
        // The level it held is not lost for good.
        CHECK(otherThreadCanTake(first, false));
        CHECK(!otherThreadCanTake(second, true));
    }

    TEST(ReadOnlyLockerShares)
    {
        // Re-entrant, because the status check below would read unlocked on the other kind.
        dvrMutex mutex(true);
        dvrReadOnlyMutexLocker locker(mutex);
        CHECK_EQUAL(int(DVR_MUTEX_READ), mutex.thisThreadLockStatus());
        CHECK(otherThreadCanTake(mutex, true));
        CHECK(!otherThreadCanTake(mutex, false));
    }
}

SUITE(RecursiveCriticalSection)
{
    TEST(HolderReentersOthersWait)
    {
        dvrRecursiveCriticalSection section;
        section.Leave(); // not entered: nothing happens
        std::atomic<bool> otherIn{false};
        // Declared outside the block so that it can be joined after the outer locker has left. A
        // join inside would wait for a thread that waits for this one.
        std::thread other;
        {
            dvrRecursiveCriticalSectionLocker outer(section);
            {
                dvrRecursiveCriticalSectionLocker inner(section);
            }
            other = std::thread([&] {
                dvrRecursiveCriticalSectionLocker locker(section);
                otherIn = true;
            });
            std::this_thread::sleep_for(20ms);
            CHECK(!otherIn); // still held after the inner level left
        }
        other.join();
        CHECK(otherIn);
    }
}

} // namespace
