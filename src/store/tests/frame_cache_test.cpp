// Tests of the frame-index cache and of a reader following an owner's caches without the database.
#include "store/frame_cache.h"

#include <UnitTest++/UnitTest++.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Checks dvrFrameCache, a run of index entries numbered by an absolute sequence, and
// dvrFrameCacheReader, which follows a writer from one cache to its successor. Owner plays the
// writer: it pushes until a cache is full, then marks it as no longer volatile and puts a
// replacement in its place. The reader fetches the current cache through a source callback and
// hands entries to Recorder. Entries carry their sequence number in their seconds, so a lost,
// repeated or misplaced entry shows up in the recorded list. The last test runs writer and reader
// on separate threads, with a lock around the shared handle.
dvrDataIndex entryAt(std::int32_t secs, std::uint16_t ms = 0)
{
    dvrDataIndex entry(dvrTime(secs, ms));
    entry.device = 1;
    entry.channel = 0;
    return entry;
}

// A cache at 100 holding entries at 1234 s, 12345 s and 12348 s.
dvrFrameCache threeEntries()
{
    dvrFrameCache cache(100, 3);
    cache.push(entryAt(1234, 567));
    cache.push(entryAt(12345, 678));
    cache.push(entryAt(12348, 678));
    // Goes through the copying constructor with the capacity left at 3, so the result is as full
    // as the original.
    return dvrFrameCache(cache, 3);
}

// The owner side as the store runs it: grows by copying when full, starts fresh caches after a batch.
struct Owner {
    // Room for two entries, so the third push already takes the growing path.
    dvrSharedObject<dvrFrameCache> current{new dvrFrameCache(0, 2)};
    std::uint64_t next = 0;

    dvrFrameCacheSource source()
    {
        // Looks up current at each call, so a reader gets the replacement after a swap. It holds a
        // pointer to this Owner, which must therefore outlive the reader.
        return [this] { return dvrSharedObject<dvrFrameCache const>(current); };
    }
    void push()
    {
        dvrDataIndex const entry = entryAt(1000 + static_cast<std::int32_t>(next++));
        if (current->push(entry))
            return;
        dvrSharedObject<dvrFrameCache> grown(new dvrFrameCache(*current, current->getCapacity() + 2));
        // The refused entry goes into the larger copy before that becomes current, so a reader
        // that switches over finds the sequence complete.
        grown->push(entry);
        retireInto(grown);
    }
    void startAt(std::uint64_t start)
    {
        retireInto(dvrSharedObject<dvrFrameCache>(new dvrFrameCache(start, *current, current->getCapacity())));
    }
    // Entries [next, next + lost) never reach any cache the reader can see.
    void lose(std::uint64_t lost)
    {
        next += lost;
        retireInto(dvrSharedObject<dvrFrameCache>(new dvrFrameCache(next, 2)));
    }
    void retireInto(dvrSharedObject<dvrFrameCache> const& replacement)
    {
        // Retiring the old cache tells a reader still holding it that nothing more will be added
        // and that it should look for a successor.
        current->setVolatile(false);
        current = replacement;
    }
};

// Records the seconds of the entries it receives; asks to stop at the given entry count.
struct Recorder : dvrFrameProcessor {
    std::vector<std::int32_t> seconds;
    std::size_t stopAfter = SIZE_MAX;

    bool push(dvrFrameCache const& cache, std::uint64_t const& sequence) override
    {
        // True stops the flush without taking the entry, so the test comes before the append.
        if (seconds.size() >= stopAfter)
            return true;
        seconds.push_back(cache[sequence].t.secs());
        return false;
    }
};

std::vector<std::int32_t> range(std::int32_t first, std::int32_t count)
{
    std::vector<std::int32_t> values;
    for (std::int32_t i = 0; i < count; ++i)
        values.push_back(first + i);
    return values;
}

} // namespace

SUITE(FrameCache)
{
    TEST(ANewCacheIsEmptyAndVolatileUntilRetired)
    {
        dvrFrameCache const cache(100, 5000);
        CHECK_EQUAL(100u, cache.getLowerBound());
        CHECK_EQUAL(100u, cache.getUpperBound());
        CHECK_EQUAL(5000u, cache.getCapacity());
        CHECK(cache.isVolatile());
        CHECK(cache.isEmpty());
        // Allowed on a const cache: the mark can change even where the entries can't.
        cache.setVolatile(false);
        CHECK(!cache.isVolatile());
    }

    TEST(PushStopsAtCapacityWithoutChangingAnything)
    {
        dvrFrameCache cache(100, 3);
        CHECK(cache.push(entryAt(1234, 567)));
        CHECK(cache.push(entryAt(12345, 678)));
        CHECK(cache.push(entryAt(12348, 678)));
        CHECK(!cache.push(entryAt(12349, 678)));
        CHECK_EQUAL(100u, cache.getLowerBound());
        // The upper bound is one past the last entry: three entries from 100 give 103, and the
        // refused fourth leaves it there.
        CHECK_EQUAL(103u, cache.getUpperBound());
        CHECK(!cache.isEmpty());
        CHECK_EQUAL(1234, cache[100].t.secs());
        CHECK_EQUAL(567, cache[100].t.ms_part());
        CHECK_EQUAL(12345, cache[101].t.secs());
        CHECK_EQUAL(12348, cache[102].t.secs());
    }

    TEST(CopiesKeepTheEntriesAndAreVolatile)
    {
        dvrFrameCache const full = threeEntries();
        // The original is retired before it is copied, so the volatile check below shows that
        // copies do not inherit that state.
        full.setVolatile(false);

        struct Case {
            char const* name;
            dvrFrameCache cache;
            std::uint64_t lower;
            std::uint64_t upper;
            std::uint32_t capacity;
        } const cases[] = {
            {"grown copy", dvrFrameCache(full, 5001), 100, 103, 5001},
            {"from its start", dvrFrameCache(100, full, 6000), 100, 103, 6000},
            {"from inside", dvrFrameCache(101, full, 6000), 101, 103, 6000},
            {"beyond its end", dvrFrameCache(150, full, 6000), 150, 150, 6000},
        };
        // Sequence numbers survive copying: starting at 101 drops entry 100 but leaves 101 and 102
        // under their own numbers. A start of 150, beyond the end at 103, gives an empty cache at
        // 150.
        for (Case const& c : cases) {
            CHECK_EQUAL(c.lower, c.cache.getLowerBound());
            CHECK_EQUAL(c.upper, c.cache.getUpperBound());
            CHECK_EQUAL(c.capacity, c.cache.getCapacity());
            CHECK(c.cache.isVolatile());
            for (std::uint64_t s = c.lower; s < c.upper; ++s)
                CHECK_EQUAL(full[s].t.secs(), c.cache[s].t.secs());
        }
        CHECK(cases[3].cache.isEmpty());
    }

    TEST(ReaderFollowsGrowthAndFreshStartsWithoutRepeats)
    {
        Owner owner;
        dvrFrameCacheReader reader(owner.source());
        Recorder recorder;
        for (int i = 0; i < 5; ++i)
            owner.push(); // grows twice: capacity 2, 4, 6
        reader.flush(recorder);
        CHECK(recorder.seconds == range(1000, 5));

        // A batch committed: the new cache starts where the reader already is.
        owner.startAt(owner.next);
        owner.push();
        owner.push();
        reader.flush(recorder);
        CHECK(recorder.seconds == range(1000, 7));
        CHECK(!reader.isDetached());

        // Overlapping successor: the repeated entries are skipped.
        owner.startAt(owner.next - 1);
        // The successor starts at 6 and repeats that entry before 7 is added. The reader already
        // stands at 7 and takes just the new one.
        owner.push();
        reader.flush(recorder);
        CHECK(recorder.seconds == range(1000, 8));
    }

    TEST(ReaderDetachesOnAGapAndReattachesAtTheSuccessor)
    {
        Owner owner;
        dvrFrameCacheReader reader(owner.source());
        Recorder recorder;
        owner.push();
        reader.flush(recorder);
        owner.push();
        // Entries 0 and 1 exist here; 2, 3 and 4 are skipped, and the next cache starts at 5.
        owner.lose(3);
        owner.push();
        // Detached already, yet entry 1 still sits in the retired cache the reader holds. The
        // flush below delivers it, and the jump over the gap waits for an explicit reattach.
        CHECK(reader.isDetached());
        reader.flush(recorder);
        CHECK(recorder.seconds == range(1000, 2));
        CHECK(reader.isDetached());

        CHECK(reader.reattach());
        CHECK_EQUAL(5u, reader.getPosition());
        reader.flush(recorder);
        CHECK(recorder.seconds == std::vector<std::int32_t>({1000, 1001, 1005}));
        // False, since the reader is attached again and has nothing to skip.
        CHECK(!reader.reattach());
    }

    TEST(AnEntryRefusedByTheProcessorIsOfferedAgain)
    {
        Owner owner;
        dvrFrameCacheReader reader(owner.source());
        Recorder recorder;
        owner.push();
        owner.push();
        recorder.stopAfter = 0;
        reader.flush(recorder);
        CHECK(recorder.seconds.empty());
        CHECK_EQUAL(0u, reader.getPosition());
        // Takes entry 0 and refuses entry 1, so the position must stop between the two within a
        // single flush.
        recorder.stopAfter = 1;
        reader.flush(recorder);
        CHECK(recorder.seconds == range(1000, 1));
        recorder.stopAfter = SIZE_MAX;
        reader.flush(recorder);
        CHECK(recorder.seconds == range(1000, 2));
    }

    TEST(ASourceWithoutCacheLeavesTheReaderDetached)
    {
        dvrFrameCacheReader reader([] { return dvrSharedObject<dvrFrameCache const>(); });
        Recorder recorder;
        CHECK(reader.isDetached());
        reader.flush(recorder);
        // Answers true even though the source still has no cache, and the position stays at 0.
        CHECK(reader.reattach());
        CHECK_EQUAL(0u, reader.getPosition());
        CHECK(recorder.seconds.empty());
    }

    TEST(AReaderOnAnotherThreadSeesEveryEntryOnceInOrder)
    {
        constexpr std::uint64_t total = 20000;
        // The owner publishes under its own lock; the reader takes copies of the handle.
        std::mutex published;
        dvrSharedObject<dvrFrameCache> current(new dvrFrameCache(0, dvrFrameCache::CapacityStep));
        dvrFrameCacheSource const source = [&] {
            std::lock_guard lock(published);
            return dvrSharedObject<dvrFrameCache const>(current);
        };
        std::atomic<bool> finished = false;
        std::thread owner([&] {
            for (std::uint64_t i = 0; i < total; ++i) {
                dvrDataIndex const entry = entryAt(static_cast<std::int32_t>(i));
                // The owner's thread is the one that replaces current, so it may read the handle
                // without the lock. Swapping it below needs the lock, because the source copies it
                // on the reader's thread.
                if (current->push(entry))
                    continue;
                // Full: a larger copy takes its place, so a slow reader never meets a gap.
                dvrSharedObject<dvrFrameCache> grown(
                    new dvrFrameCache(*current, current->getCapacity() + dvrFrameCache::CapacityStep));
                grown->push(entry);
                current->setVolatile(false);
                std::lock_guard lock(published);
                current = grown;
            }
            finished = true;
        });
        dvrFrameCacheReader reader(source);
        Recorder recorder;
        while (!finished)
            reader.flush(recorder);
        owner.join();
        // Entries may arrive between the loop's last flush and the moment finished is set, so one
        // more flush after the join collects them.
        reader.flush(recorder);
        CHECK(!reader.isDetached());
        CHECK(recorder.seconds == range(0, static_cast<std::int32_t>(total)));
    }
}
