// The buffer recycler: reuse by exact size, the flush of idle sizes on a replaced clock, failing
// memory, and blocks taken and returned from several threads while flushes run.
#include "runtime/buffer_recycler.h"

#include "runtime/tests/bounded_wait.h"
#include "testing/assert_capture.h"
#include "tools/clock.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// System memory that counts what the recycler takes and gives back, and can be told to fail.
class CountingMemory : public dvrBufferRecycler::SystemMemory {
public:
    void* allocate(std::size_t bytes) override
    {
        lastRequest = bytes;
        if (failing)
            return nullptr;
        void* block = nullptr;
        if (posix_memalign(&block, 16, bytes) != 0)
            return nullptr;
        ++allocations;
        return block;
    }

    void release(void* block) override
    {
        ++releases;
        std::free(block);
    }

    int outstanding() const { return allocations - releases; }

    std::atomic<int> allocations{0};
    std::atomic<int> releases{0};
    std::atomic<std::size_t> lastRequest{0};
    std::atomic<bool> failing{false};
};

constexpr std::int32_t kRecyclerStart = 1500000000;

struct RecyclerFixture {
    dvr::FixedClock clock{dvrTime(kRecyclerStart)};
    CountingMemory memory;
    std::unique_ptr<dvrBufferRecycler> recycler = std::make_unique<dvrBufferRecycler>(&memory);

    void at(std::int32_t secondsAfterStart) { clock.set(dvrTime(kRecyclerStart + secondsAfterStart)); }
};

TEST_FIXTURE(RecyclerFixture, BlocksAreReusedByExactSizeOldestFirst)
{
    void* a = recycler->allocBuffer(100);
    void* b = recycler->allocBuffer(100);
    CHECK(a != b);
    for (void* block : {a, b}) {
        CHECK_EQUAL(0u, reinterpret_cast<std::uintptr_t>(block) % 16);
        std::memset(block, 0x5a, 100 + 32); // the spare bytes are usable too
    }
    recycler->freeBuffer(a, 100);
    recycler->freeBuffer(b, 100);
    CHECK_EQUAL(2u, recycler->getFreeBufCount());

    // Another size never gets a pooled block, not even a larger one.
    void* other = recycler->allocBuffer(99);
    CHECK(other != a && other != b);
    CHECK_EQUAL(3, memory.allocations.load());

    CHECK(recycler->allocBuffer(100) == a);
    CHECK(recycler->allocBuffer(100) == b);
    CHECK_EQUAL(0u, recycler->getFreeBufCount());
    CHECK_EQUAL(3, memory.allocations.load());

    recycler->freeBuffer(nullptr, 100);
    CHECK_EQUAL(0u, recycler->getFreeBufCount());
    for (void* block : {a, b})
        recycler->freeBuffer(block, 100);
    recycler->freeBuffer(other, 99);
}

TEST_FIXTURE(RecyclerFixture, IdleSizesGoBackToTheSystemAtTheSecondFlushAfterTheirLastUse)
{
    void* a = recycler->allocBuffer(64);
    void* b = recycler->allocBuffer(128);
    recycler->freeBuffer(a, 64);
    recycler->freeBuffer(b, 128);

    // Two seconds on: the first flush runs, but both sizes were used after the previous one.
    at(2);
    CHECK(recycler->allocBuffer(128) == b);
    CHECK_EQUAL(0, memory.releases.load());
    CHECK_EQUAL(1u, recycler->getFreeBufCount());
    recycler->freeBuffer(b, 128);

    // Not more than one second after that flush: nothing is walked.
    at(3);
    recycler->freeBuffer(recycler->allocBuffer(16), 16);
    CHECK_EQUAL(0, memory.releases.load());

    // The next flush drops 64 (idle since before the previous flush) and keeps 128 and 16.
    at(4);
    void* c = recycler->allocBuffer(32);
    CHECK_EQUAL(1, memory.releases.load());
    CHECK_EQUAL(2u, recycler->getFreeBufCount());
    void* again = recycler->allocBuffer(64);
    CHECK_EQUAL(5, memory.allocations.load());
    recycler->freeBuffer(again, 64);

    // Left alone, 128 and 16 go at the flush after; the sizes returned now stay.
    at(6);
    recycler->freeBuffer(c, 32);
    CHECK_EQUAL(3, memory.releases.load());
    CHECK_EQUAL(2u, recycler->getFreeBufCount());

    recycler.reset();
    CHECK_EQUAL(0, memory.outstanding());
}

TEST_FIXTURE(RecyclerFixture, ForcedFlushEmptiesThePoolAndLeavesBlocksInUseAlone)
{
    void* kept = recycler->allocBuffer(500);
    std::vector<void*> pooled;
    for (unsigned size : {10u, 10u, 20u, 4000u})
        pooled.push_back(recycler->allocBuffer(size));
    recycler->freeBuffer(pooled[0], 10);
    recycler->freeBuffer(pooled[1], 10);
    recycler->freeBuffer(pooled[2], 20);
    recycler->freeBuffer(pooled[3], 4000);

    recycler->flushBuffers(true);
    CHECK_EQUAL(0u, recycler->getFreeBufCount());
    CHECK_EQUAL(4, memory.releases.load());
    CHECK_EQUAL(1, memory.outstanding());

    // The block in use is still good and returns to a working pool; an unforced flush within the
    // same second does nothing.
    std::memset(kept, 1, 532);
    recycler->freeBuffer(kept, 500);
    recycler->flushBuffers(false);
    CHECK_EQUAL(1u, recycler->getFreeBufCount());
    CHECK(recycler->allocBuffer(500) == kept);
    recycler->freeBuffer(kept, 500);

    // The destructor flushes everything that waits in the pool.
    recycler.reset();
    CHECK_EQUAL(0, memory.outstanding());
}

TEST_FIXTURE(RecyclerFixture, MemoryRunningOutRaisesBadAllocAndChangesNothing)
{
    void* pooled = recycler->allocBuffer(256);
    recycler->freeBuffer(pooled, 256);

    memory.failing = true;
    // The largest size must reach the system with its spare bytes, not wrapped to a tiny request.
    for (unsigned size : {300u, 0xFFFFFFFFu}) {
        CHECK_THROW(recycler->allocBuffer(size), std::bad_alloc);
        CHECK_EQUAL(std::size_t{size} + 32, memory.lastRequest.load());
    }
    CHECK_EQUAL(1u, recycler->getFreeBufCount());
    // A pooled size needs no memory; the lock was let go by the failed calls.
    CHECK(recycler->allocBuffer(256) == pooled);

    memory.failing = false;
    void* fresh = recycler->allocBuffer(300);
    recycler->freeBuffer(fresh, 300);
    recycler->freeBuffer(pooled, 256);

    // The total counted no failed block: flushing every block gives no assertion.
    recycler.reset();
    CHECK_EQUAL(0, memory.outstanding());
}

TEST_FIXTURE(RecyclerFixture, BlockReturnedWithAWrongSizeIsReportedAtTheFlush)
{
    void* block = recycler->allocBuffer(10);
    recycler->freeBuffer(block, 20); // misuse: the total only counts 10 bytes for it
    dvr::testing::ExpectAsserts asserts;
    recycler->flushBuffers(true);
    CHECK_EQUAL(1u, asserts.count());
    if (asserts.count() == 1)
        CHECK(asserts.asserts()[0].find("m_totalBufSize >= i->first") != std::string::npos);
    CHECK_EQUAL(0, memory.outstanding());
}

// Workers take blocks of a few shared sizes, stamp them, check the stamp and give them back while
// the clock races ahead so that flushes free idle sizes under their feet. A block handed to two
// workers at once shows as a broken stamp; a lost or doubly freed block shows in the counts.
TEST_FIXTURE(RecyclerFixture, SeveralThreadsShareOnePool)
{
    constexpr int kWorkers = 4;
    constexpr int kRounds = 3000;
    unsigned const sizes[] = {64, 256, 1000, 4096};
    std::atomic<int> brokenStamps{0};
    std::atomic<int> running{kWorkers};
    {
        std::vector<std::unique_ptr<bounded_wait::BoundedThread>> threads;
        for (int worker = 0; worker < kWorkers; ++worker) {
            threads.push_back(std::make_unique<bounded_wait::BoundedThread>([&, worker] {
                for (int round = 0; round < kRounds; ++round) {
                    unsigned const size = sizes[(round + worker) % 4];
                    auto* block = static_cast<unsigned char*>(recycler->allocBuffer(size));
                    auto const stamp = static_cast<unsigned char>(worker * 64 + round % 64);
                    std::memset(block, stamp, size + 32);
                    std::this_thread::yield();
                    if (block[0] != stamp || block[size + 31] != stamp)
                        ++brokenStamps;
                    recycler->freeBuffer(block, size);
                }
                --running;
            }));
        }
        threads.push_back(std::make_unique<bounded_wait::BoundedThread>([&] {
            for (int tick = 0; tick < 100000 && running > 0; ++tick) {
                clock.advance(dvrTime(1));
                std::this_thread::yield();
            }
        }));
    }
    CHECK_EQUAL(0, brokenStamps.load());
    // Every block is back: all that the system still holds for the recycler waits in the pool.
    CHECK_EQUAL(static_cast<std::size_t>(memory.outstanding()), recycler->getFreeBufCount());

    recycler->flushBuffers(true);
    CHECK_EQUAL(0u, recycler->getFreeBufCount());
    CHECK_EQUAL(0, memory.outstanding());
}

} // namespace
