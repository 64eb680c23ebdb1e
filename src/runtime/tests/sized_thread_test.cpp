// The sized thread: the stack it is created with, its single start, joins and the exception boundary.
#include "runtime/sized_thread.h"

#include "testing/log_capture.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/log.h>

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <stdexcept>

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
}
