// Tests of the recording store's frame-index cache: a reader follows the entries of the frames the
// writer lays down while the inserter commits their rows and publishes new caches; the bytes written
// are counted.
#include "database/tests/database_rights_fake.h"
#include "records/record_source.h"
#include "runtime/login_state.h"
#include "runtime/statistic.h"
#include "store/file_system.h"
#include "store/frame_cache.h"
#include "store/remote_frame_caches.h"
#include "store/running_store.h"
#include "store/store_frame_caches.h"
#include "store/tests/index_fixture.h"
#include "store/tests/queued_frame.h"
#include "testing/eventually.h"

#include <UnitTest++/UnitTest++.h>
#include <memory>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using store_fixture::IndexFolder;

namespace {

struct Delivered {
    std::uint64_t sequence;
    std::int32_t secs;
    std::uint32_t pointer;
};

class Collector : public dvrFrameProcessor {
public:
    bool push(dvrFrameCache const& cache, std::uint64_t const& sequence) override
    {
        dvrDataIndex const& entry = cache[sequence];
        delivered.push_back({sequence, entry.t.secs(), entry.pointer});
        return false;
    }
    std::vector<Delivered> delivered;
};

void pushFrame(dvrFileSystem& store, std::int32_t secs)
{
    std::vector<unsigned char> const payload(100, 7);
    dvrFileQueueData const data = store_fixture::queuedFrame(100, dvrImageHeader::KEY, dvrTime(secs, 0));
    CHECK(store.tryPushFile(payload.data(), data, 100));
}

// The value of a process-wide statistic; 0 before anything registered it.
long long statistic(char const* name)
{
    long long value = 0;
    dvr::GlobalStatistics::getAlterable().forEach([&](dvr::Statistic const& s) {
        if (s.getName().getUTF8() == name)
            value = s.get();
    });
    return value;
}

// One link, "recorder 2", that keeps the given cache; notes the locations asked for.
class LinkCaches : public dvr::RemoteFrameCaches {
public:
    explicit LinkCaches(dvrSharedObject<dvrFrameCache const> cache) : m_cache(std::move(cache)) {}
    dvrSharedObject<dvrFrameCache const> frameCacheOf(dvr::UString const& location) override
    {
        asked.push_back(location.getUTF8());
        return location == dvr::US("recorder 2") ? m_cache : dvrSharedObject<dvrFrameCache const>();
    }
    std::vector<std::string> asked;

private:
    dvrSharedObject<dvrFrameCache const> const m_cache;
};

// Flushes the reader until it delivered count entries in all.
void readUntil(dvrFrameCacheReader& reader, Collector& collector, std::size_t count)
{
    dvr::testing::eventually(std::to_string(count) + " entries", [&] {
        reader.flush(collector);
        return collector.delivered.size() >= count;
    });
}

} // namespace

SUITE(StoreFrameCache)
{
    TEST(ReaderFollowsPublishedCachesWithoutGapsOrRepeats)
    {
        IndexFolder index;
        auto const storeOwner = index.smallStore();
        dvrFileSystem& store = *storeOwner;
        dvrFrameCacheReader reader([&store] { return store.getFrameCache(); });
        Collector collector;
        long long const writtenBefore = statistic("Recordings written");
        for (std::int32_t secs = 10; secs < 15; ++secs)
            pushFrame(store, secs);
        readUntil(reader, collector, 5);

        // Once the rows are committed the store publishes a cache from the next sequence number on.
        dvr::testing::eventually("the cache from sequence number 5 on", [&] {
            store.flushDbQueue();
            return store.getFrameCache()->getLowerBound() >= 5;
        });
        CHECK_EQUAL(5u, store.getFrameCache()->getLowerBound());
        CHECK_EQUAL(5u, index.rows("SELECT * FROM Datum").size());

        for (std::int32_t secs = 15; secs < 18; ++secs)
            pushFrame(store, secs);
        readUntil(reader, collector, 8);
        CHECK(!reader.isDetached());
        REQUIRE CHECK_EQUAL(8u, collector.delivered.size());
        for (std::size_t i = 0; i < collector.delivered.size(); ++i) {
            CHECK_EQUAL(i, collector.delivered[i].sequence);
            CHECK_EQUAL(static_cast<std::int32_t>(10 + i), collector.delivered[i].secs);
            CHECK_EQUAL(i * (100 + dvrFileSystem::recordHeaderSize), collector.delivered[i].pointer);
        }
        // Every record is counted with its headers.
        CHECK_EQUAL(8 * (100 + dvrFileSystem::recordHeaderSize), statistic("Recordings written") - writtenBefore);
    }

    TEST(TheLocalRecordSourceFindsTheStoresCacheWhileItsLoginMayReadRecordings)
    {
        IndexFolder index;
        auto const storeOwner = index.smallStore();
        dvrFileSystem& store = *storeOwner;
        dvr::StoreFrameCaches caches;
        dvr::ScopedService<dvr::RecordFrameCaches> const cachesInstalled(&caches);
        bool mayRead = true;
        database_fixture::DatabaseRightsFake rights(
            [&mayRead](dvr::UString const& right) { return mayRead && right == dvr::US("c_rec"); });
        dvrRecordSource const local;
        auto const found = [](dvrRecordSource const& source) {
            // A handle that held something before, so that emptying it shows.
            dvrSharedObject<dvrFrameCache const> cache(new dvrFrameCache(77, 10));
            source.getFrameCache(cache);
            return cache;
        };

        CHECK(!found(local)); // no main store
        std::optional<dvr::RunningStoreScope> installed;
        installed.emplace(&store);
        CHECK(found(local) == store.getFrameCache());
        CHECK(!found(dvrRecordSource(dvr::US("recorder 2"), dvr::UString())));
        CHECK(!found(dvrRecordSource(dvr::UString(), dvr::US("/backup"))));
        mayRead = false;
        CHECK(!found(local));
        {
            dvr::LoginState::SystemScope const system;
            CHECK(found(local) == store.getFrameCache());
        }
        mayRead = true;

        // Another recorder's source finds the cache that its link keeps, whatever its path, for a
        // login that may read recordings only; a folder's source never asks the links.
        dvrSharedObject<dvrFrameCache const> const kept(new dvrFrameCache(5, 10));
        dvr::Installed<dvr::RemoteFrameCaches, LinkCaches> links(kept);
        CHECK(found(dvrRecordSource(dvr::US("recorder 2"), dvr::UString())) == kept);
        CHECK(found(dvrRecordSource(dvr::US("recorder 2"), dvr::US("/backup"))) == kept);
        CHECK(!found(dvrRecordSource(dvr::US("recorder 3"), dvr::UString())));
        CHECK(!found(dvrRecordSource(dvr::UString(), dvr::US("/backup"))));
        CHECK_EQUAL(3u, links.asked.size());
        mayRead = false;
        CHECK(!found(dvrRecordSource(dvr::US("recorder 2"), dvr::UString())));
        CHECK_EQUAL(3u, links.asked.size());
        mayRead = true;

        // A reader made from the record source follows the store's frames.
        dvrFrameCacheReader reader([&found, &local] { return found(local); });
        Collector collector;
        for (std::int32_t secs = 10; secs < 13; ++secs)
            pushFrame(store, secs);
        readUntil(reader, collector, 3);
        CHECK_EQUAL(3u, collector.delivered.size());
        installed.reset();
    }
}
