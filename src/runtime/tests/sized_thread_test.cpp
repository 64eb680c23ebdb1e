// The sized thread: the stack it is created with, its single start, joins, the exception boundary and
// what a thread that logs leaves behind.
#include "runtime/sized_thread.h"

#include "testing/heap_bytes.h"
#include "testing/log_capture.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/log.h>

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace {

// The stack size of the calling thread as the system reports it, in bytes; 0 when unknown.
std::size_t ownStackBytes()
{
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return 0;
    std::size_t size = 0;
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
    return size;
}

} // namespace

SUITE(SizedThread)
{
    TEST(RunsOnAStackOfTheAskedSize)
    {
        // 2 MiB is the size the long-lived camera and speaker threads ask for; 16 MiB lies above the
        // usual default of 8 MiB, so it shows the size is applied. The C library may hand out a
        // cached stack of an ended thread that is somewhat larger than asked: at least is the check.
        for (std::size_t const asked : {dvr::SizedThread::DefaultStackBytes, std::size_t(16 * 1024 * 1024)}) {
            std::atomic<std::size_t> seen{0};
            dvr::SizedThread thread;
            CHECK(thread.start([&seen] { seen = ownStackBytes(); }, asked));
            CHECK(thread.joinable());
            CHECK_EQUAL(asked, thread.stackBytes());
            thread.join();
            CHECK(!thread.joinable());
            CHECK(seen.load() >= asked);
        }
    }

    TEST(StartsOncePerJoinAndJoinsIdempotently)
    {
        std::atomic<int> runs{0};
        dvr::SizedThread thread;
        thread.join(); // nothing started: no effect
        CHECK(!thread.start(nullptr));
        CHECK(thread.start([&runs] { ++runs; }));
        CHECK(!thread.start([&runs] { runs += 10; }));
        thread.join();
        thread.join();
        CHECK(thread.start([&runs] { ++runs; }));
        thread.join();
        CHECK_EQUAL(2, runs.load());
    }

    // An owner destroyed on its own thread cannot wait for that thread: the thread ends by itself and
    // the next sized thread joined elsewhere joins it.
    TEST(AThreadWhoseOwnerEndsOnItIsJoinedLater)
    {
        std::atomic<bool> started{false};
        std::atomic<bool> ownerGone{false};
        auto* const owner = new dvr::SizedThread;
        CHECK(owner->start([owner, &started, &ownerGone] {
            started.wait(false); // the owner is whole once start has returned
            delete owner;
            ownerGone.store(true);
        }));
        started.store(true);
        started.notify_one();
        while (!ownerGone.load())
            std::this_thread::yield();
        dvr::SizedThread next;
        CHECK(next.start([] {}));
        next.join();
        CHECK(!next.joinable());
    }

    TEST(AnExceptionEndsOnlyTheThreadWithALogLine)
    {
        dvr::testing::LogCapture log;
        {
            dvr::SizedThread thread;
            CHECK(thread.start([] { throw std::runtime_error("broken camera reply"); }));
        } // the destructor joins
        wxLog::FlushActive(); // lines of other threads reach the target through the main thread
        CHECK(log.contains("broken camera reply"));
    }

    // The framework keeps state for every thread that logs (about 1.6 KiB). A thread that ends
    // without it being released makes each short-lived thread, one per outside connection, cost that
    // memory until the process exits.
    TEST(AThreadThatLoggedLeavesNoStateBehindOnceJoined)
    {
        dvr::testing::LogCapture log;
        auto const logOnce = [] {
            dvr::SizedThread thread;
            CHECK(thread.start([] { wxLogMessage("Accepted connection from %s.", "127.0.0.2"); }));
        };
        auto const settled = [&log] {
            wxLog::FlushActive(); // lines of other threads wait for the main thread
            log.clear();
            return static_cast<std::int64_t>(dvr::testing::heapBytesInUse());
        };
        for (int i = 0; i < 50; ++i) // what the framework sets up once for the threads that log
            logOnce();
        std::int64_t const before = settled();
        constexpr int threads = 2000;
        for (int i = 0; i < threads; ++i) {
            logOnce();
            if (i % 100 == 99)
                settled(); // the lines waiting for the main thread stay few
        }
        std::int64_t const grown = settled() - before;
        std::printf("the heap grew by %lld bytes over %d threads that logged a line each\n",
                    static_cast<long long>(grown), threads);
        CHECK(grown < threads * 128);
    }
}
