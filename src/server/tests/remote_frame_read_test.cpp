// Tests of reading the recorded frames of a linked recorder: a record source that names a recorder
// link reads, over a real link on loopback, the frame records this recorder's own server serves from
// a store written by the store's writer, and a playback view plays them through that source.
#include "server/tests/link_fixture.h"
#include "store/tests/recorded_store.h"

#include "database/db_query.h"
#include "database/db_sql.h"
#include "database/record_source_database.h"
#include "database/tests/database_rights_fake.h"
#include "database/time_lookup.h"
#include "link/client_frame_reading.h"
#include "objects/tests/core_services_fake.h"
#include "playback/session.h"
#include "playback/tests/rows_camera.h"
#include "playback/view.h"
#include "playback/view_camera.h"
#include "playback/view_index_sql.h"
#include "records/frame_link.h"
#include "records/record_frame_caches.h"
#include "records/record_indexes.h"
#include "records/record_source.h"
#include "runtime/dynamic_buffer.h"
#include "store/data_index.h"
#include "store/frame_cache.h"
#include "store/tests/queued_frame.h"
#include "testing/eventually.h"
#include "users/group.h"
#include "users/group_manager.h"
#include "users/tests/users_fixture.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using dvr::testing::eventually;
using playback_fixture::RowsCamera;

namespace remote_frame_read_test {

using dvr::US;
using State = dvrConnection::State;
using Reader = dvrRecordSource::FrameReader;

// The devices area's frame reading, counting the requests its links are given.
class CountingReading : public dvr::FrameReadingServices {
public:
    class CountedLink : public dvr::FrameLink {
    public:
        CountedLink(std::unique_ptr<dvr::FrameLink> link, std::atomic<int>& requests)
            : m_link(std::move(link)), m_requests(requests)
        {
        }
        bool isConnected() const override { return m_link->isConnected(); }
        std::uint32_t processRequest(dvrSharedObject<dvrResponseHandler> const& handler, dvr::UString const& text,
                                     std::int32_t interval, bool send) override
        {
            ++m_requests;
            return m_link->processRequest(handler, text, interval, send);
        }
        bool isRequestActive(std::uint32_t id) const override { return m_link->isRequestActive(id); }
        void deleteRequests(std::uint32_t id) override { m_link->deleteRequests(id); }

    private:
        std::unique_ptr<dvr::FrameLink> const m_link;
        std::atomic<int>& m_requests;
    };

    std::unique_ptr<dvr::FrameLink> findLink(dvr::UString const& device) override
    {
        std::unique_ptr<dvr::FrameLink> link = dvr::clientFrameReading().findLink(device);
        return link ? std::make_unique<CountedLink>(std::move(link), requests) : nullptr;
    }
    std::optional<int> getPermittedSeconds(dvr::UString const& device) override
    {
        return dvr::clientFrameReading().getPermittedSeconds(device);
    }
    bool hasCamRights(dvr::UString const& device, dvrCameraID camera) override
    {
        return dvr::clientFrameReading().hasCamRights(device, camera);
    }

    std::atomic<int> requests{0};
};

// The SQL layer's links: the link device of the fixture under its object name.
class FixtureSqlLinks final : public dvr::RemoteSqlLinks {
public:
    explicit FixtureSqlLinks(dvrSharedObject<dvrDevice_client> const& link) : m_link(link) {}
    dvrRemoteSqlLink* findLink(dvr::UString const& location) override
    {
        return location == m_link->getName() ? &m_link->getSqlLink() : nullptr;
    }

private:
    dvrSharedObject<dvrDevice_client> const m_link;
    dvr::ScopedService<dvr::RemoteSqlLinks> const m_installed{this};
};

// Whether the reading login (here, the test's thread) may see a camera: every camera while allowed.
class CameraRightsFake : public objects_fixture::CoreServicesFake {
public:
    bool hasCamRights(dvr::UString const&) override { return allowed.load(); }
    std::atomic<bool> allowed{true};
};

struct Result {
    std::vector<Reader::Frame> frames;
    bool valid = false;
    bool loaded = false;
    bool covered = false;

    Reader reader(std::uint32_t page, std::uint32_t offset)
    {
        return {'a', static_cast<std::int32_t>(page), offset, &frames, &valid, &loaded, &covered, std::nullopt};
    }
};

// A second recorder's link, listed among the devices, that connects to this recorder's server as the
// given user, and the store the server serves, written by the store's writer in a derived fixture.
struct LinkedRecorderFixture : servertest::LinkFixture {
    LinkedRecorderFixture()
    {
        remote->init();
        remote->setUUID(dvrObject::generateUUID());
        dvrSettingSet& settings = *remote->getSettingSet();
        settings.setSn(US("host"), US("127.0.0.1"));
        settings.setIn(US("port"), port());
        settings.setIn(US("encryptionpolicy"), 1);
        logInAs("alice", "s3cret");
        catcher.onCommand = [this](dvrCommand const& command) {
            if (command.command == US("certdialog"))
                remote->getSettingSet()->setSn(US("certaccept"), US("accept"));
        };
        environment.devices.push_back(dvrSharedObject<dvrObject>(remote));
        environment.devices.push_back(users_fixture::camera(US("plaindevice"), US("generic")));
    }
    // The link and the server's connections end while the store and the services exist.
    ~LinkedRecorderFixture()
    {
        endLink();
        environment.devices.clear();
    }
    // Ends the link and the server's connections, whose threads may still answer a request of the
    // link; a test that installs services of its own calls it before they go. Again: nothing.
    void endLink()
    {
        remote->getSettingSet()->setI(US("disconnect"), 1);
        server.deinit();
    }

    static dvrFileQueueData frame(std::uint32_t length, std::uint32_t flags, std::int32_t seconds, std::uint16_t ms = 0)
    {
        return store_fixture::queuedFrame(length, flags, dvrTime(seconds, ms));
    }
    static std::vector<unsigned char> bytes(std::uint32_t length, unsigned char seed)
    {
        return store_fixture::countingPayload(length, seed, 1);
    }

    void logInAs(char const* user, char const* password)
    {
        remote->getSettingSet()->setSn(US("username"), dvr::UString::fromUTF8(user));
        remote->getSettingSet()->setSn(US("password"), encryptPassword(dvr::UString::fromUTF8(password)));
    }
    bool connect()
    {
        remote->getSettingSet()->setI(US("connect"), 1);
        return eventually([&] {
            remote->refresh();
            return remote->getConnectionState() == State::Connected;
        });
    }
    dvrRecordSource source() const { return remote->getRecordSource(); }

    std::int32_t now = static_cast<std::int32_t>(std::time(nullptr));
    store_fixture::RecordedStore recorded;
    dvr::Installed<dvr::FrameReadingServices, CountingReading> reading;
    dvr::Installed<dvr::CoreServices, CameraRightsFake> cameraRights;
    dvrSharedObject<dvrDevice_client> remote{new dvrDevice_client(nullptr, dvrDevice_client::Mode::Ordinary)};
    dvrSharedObject<dvrDynamicBuffer<unsigned char>> buffer{new dvrDynamicBuffer<unsigned char>(64)};
};

// The served recorder's store holds, at offset 0 of page 0 of partition "a", a chain of three frames
// written together (100, 200 and 300 payload bytes, the payload bytes counting up from 1, 2 and 3).
struct RemoteFramesFixture : LinkedRecorderFixture {
    RemoteFramesFixture()
    {
        for (std::uint32_t i = 0; i < 3; ++i) {
            std::vector<unsigned char> const payload = bytes(lengths[i], static_cast<unsigned char>(i + 1));
            std::uint32_t const flags =
                (i == 0 ? dvrImageHeader::KEY : 0) | (i < 2 ? dvrImageHeader::NEXT_FRAME_FOLLOWS : 0);
            REQUIRE CHECK(
                recorded.write(frame(lengths[i], flags, now - 10 + static_cast<std::int32_t>(i)), payload.data()));
        }
        recorded.finish();
        recorded.install();
    }

    std::uint32_t const lengths[3] = {100, 200, 300};
};

// The served recorder's store holds 8 s of camera 3/1 from 20 s ago, four frames a second (at 0, 250,
// 500 and 750 ms), a key frame at each whole second, each frame a record of its own; the payload of
// frame i holds 100 + i bytes counting up from i.
struct RemotePlaybackFixture : LinkedRecorderFixture {
    static constexpr int frames = 32;

    RemotePlaybackFixture()
    {
        for (int i = 0; i < frames; ++i) {
            std::vector<unsigned char> const payload =
                bytes(static_cast<std::uint32_t>(100 + i), static_cast<unsigned char>(i));
            REQUIRE CHECK(
                recorded.write(frame(static_cast<std::uint32_t>(100 + i), i % 4 == 0 ? dvrImageHeader::KEY : 0,
                                     first + i / 4, static_cast<std::uint16_t>(i % 4 * 250)),
                               payload.data()));
        }
        recorded.finish();
        recorded.install();
    }

    std::int32_t const first = now - 20;
};

// Record sources without frame caches: the frames of a linked recorder come over the link only.
class NoFrameCaches final : public dvr::RecordFrameCaches {
public:
    void findFrameCache(dvrRecordSource const&, dvrSharedObject<dvrFrameCache const>& cache) override
    {
        cache = dvrSharedObject<dvrFrameCache const>();
    }

private:
    dvr::ScopedService<dvr::RecordFrameCaches> const m_installed{this};
};

// The suite stays inside the namespace, so that the helpers' names meet no others of the test batch.
SUITE(RemoteFrameRead)
{
    // One request fetches the whole chain; a reader that points into it is covered and costs no
    // request; a place without a record gives a block of zero bytes only, read but not valid.
    TEST_FIXTURE(RemoteFramesFixture, ChainsComeWholeAndCoveredReadersCostNothing)
    {
        REQUIRE CHECK(connect());
        Result chain;
        Result inside;
        Result empty;
        REQUIRE CHECK(source().readFrames(
            buffer, {chain.reader(0, 0), inside.reader(0, 352), empty.reader(0, 1u << 20)}, nullptr));
        CHECK_EQUAL(2, reading.requests.load());

        REQUIRE CHECK_EQUAL(3u, chain.frames.size());
        CHECK(chain.valid && chain.loaded && !chain.covered);
        for (std::uint32_t i = 0; i < 3; ++i) {
            Reader::Frame const& frame = chain.frames[i];
            CHECK_EQUAL(lengths[i] + 252, frame.recordLength);
            CHECK_EQUAL(now - 10 + static_cast<std::int32_t>(i), frame.extendedHeader.timestamp.tv_sec);
            std::vector<unsigned char> const payload = bytes(lengths[i], static_cast<unsigned char>(i + 1));
            CHECK(std::memcmp(buffer->getBuffer() + frame.payloadPosition(), payload.data(), payload.size()) == 0);
            if (i > 0)
                CHECK_EQUAL(chain.frames[i - 1].position + chain.frames[i - 1].recordLength, frame.position);
        }
        CHECK(inside.covered && inside.frames.empty());
        CHECK(empty.loaded && !empty.valid && empty.frames.empty());

        // A single read answers where its first record lies: behind the reply's length text.
        std::uint32_t position = 7;
        REQUIRE CHECK(source().readFrame(buffer, position, 'a', 0, 352, nullptr));
        CHECK_EQUAL(7u + 5u, position); // "1036" and its NUL
        std::vector<unsigned char> const second = bytes(200, 2);
        CHECK(std::memcmp(buffer->getBuffer() + position + 252, second.data(), second.size()) == 0);
    }

    // A login without the right to recordings gets empty replies: no records, the reader untouched,
    // and a single read fails.
    TEST_FIXTURE(RemoteFramesFixture, WithoutTheRecordingRightNothingIsRead)
    {
        // bob may log in from another recorder, but not watch recordings.
        std::shared_ptr<dvrGroup> const group = environment.groupManager->createGroup(US("Remote"));
        group->getSettingSet()->setI(US("c_remote"), 1);
        plain->getSettingSet()->setSn(US("group"), group->getName());
        REQUIRE CHECK(plain->canDo(US("c_remote")) && !plain->canDo(US("c_rec")));
        logInAs("bob", "hunter2");
        REQUIRE CHECK(connect());
        Result result;
        CHECK(source().readFrames(buffer, {result.reader(0, 0)}, nullptr));
        CHECK(!result.loaded && !result.valid && result.frames.empty());
        std::uint32_t position = 0;
        CHECK(!source().readFrame(buffer, position, 'a', 0, 0, nullptr));
    }

    // The remote source lists the linked recorder's streams with "sql" requests over the link and reads
    // the frames its index rows name with "readframes": the recordings of a linked recorder are read
    // through the source alone.
    TEST_FIXTURE(RemoteFramesFixture, TheRemoteSourceListsAndReadsTheLinkedRecordings)
    {
        database_fixture::DatabaseRightsFake rights([](dvr::UString const& right) { return right == US("c_rec"); });
        FixtureSqlLinks links(remote);
        dvr::ScopedService<dvr::RecordIndexes> const indexes{&dvr::recordSourceIndexes()};
        REQUIRE CHECK(connect());

        std::set<dvrCameraID> streams;
        source().queryStreams(streams);
        CHECK((streams == std::set<dvrCameraID>{dvrCameraID(3, 1)}));
        std::set<dvrCameraID> cameras;
        source().queryCameras(cameras);
        CHECK((cameras == std::set<dvrCameraID>{dvrCameraID(3, 1)}));

        dvrSharedObject<dvrDB_sql> const db = dvr::createRecordSourceDB(source(), nullptr);
        REQUIRE CHECK(db);
        dvrDBCustomQuery rows(
            US("SELECT phys_partition, phys_fn, phys_offset FROM Datum ORDER BY time_ms ASC LIMIT 1"));
        REQUIRE CHECK(db->executeQuery(rows));
        REQUIRE CHECK_EQUAL(1u, rows.getRows().size());
        dvrDBRow const& row = rows.getRows().front();
        char const partition = row.get(US("phys_partition")).getUTF8().at(0);
        std::uint32_t position = 0;
        REQUIRE CHECK(source().readFrame(buffer, position, partition,
                                         static_cast<std::int32_t>(::atoi(row.get(US("phys_fn")))),
                                         static_cast<std::uint32_t>(::atoi(row.get(US("phys_offset")))), nullptr));
        std::vector<unsigned char> const first = bytes(lengths[0], 1);
        CHECK(std::memcmp(buffer->getBuffer() + position + 252, first.data(), first.size()) == 0);

        // The reading login may not see the camera here: the linked recorder's records are not
        // delivered to it.
        cameraRights.allowed = false;
        Result hidden;
        CHECK(source().readFrames(buffer, {hidden.reader(0, 0)}, nullptr));
        CHECK(hidden.loaded && !hidden.valid && hidden.frames.empty());
        endLink();
    }

    // A view whose camera plays the linked recorder's recordings through the remote source: its buffer
    // filler reads the frame rows over the link, a seek to a past second gives that second's key frame
    // first (read over the link, it is the key frame recorded), frame steps move one frame either way,
    // and played to the end of the recordings the view turns live.
    TEST_FIXTURE(RemotePlaybackFixture, AViewPlaysTheLinkedRecordingsThroughTheRemoteSource)
    {
        database_fixture::DatabaseRightsFake rights([](dvr::UString const& right) { return right == US("c_rec"); });
        FixtureSqlLinks links(remote);
        dvr::ScopedService<dvr::RecordIndexes> const indexes{&dvr::recordSourceIndexes()};
        NoFrameCaches frameCaches;
        dvr::SqlViewIndex viewIndex;
        dvr::ScopedService<dvr::ViewIndex> const viewIndexInstalled(&viewIndex);
        dvr::IndexTimeLookups timeLookups;
        dvr::ScopedService<dvr::TimeLookups> const timeLookupsInstalled(&timeLookups);
        REQUIRE CHECK(connect());

        dvrSharedObject<RowsCamera> const camera(
            new RowsCamera(source(), dvrCameraID(3, 1), dvrTime(first, 0), dvrTime(first + 7, 750)));
        dvrView view;
        view.setPlaybackState(0);
        view.addCamera(camera);

        dvrTime const past(first + 2, 600);
        view.seekTo(past);
        REQUIRE CHECK(eventually("the rows of the second", [&] { return !camera->gopAt(past).empty(); }));
        std::vector<dvrDataIndex> const gop = camera->gopAt(past);
        REQUIRE CHECK_EQUAL(3u, gop.size());
        CHECK((gop.front().flags & dvrDataIndex::KEY) != 0);
        CHECK(gop.front().t == dvrTime(first + 2, 0));
        CHECK(gop.back().t == dvrTime(first + 2, 500));
        Result key;
        Reader reader = key.reader(static_cast<std::uint32_t>(gop.front().page), gop.front().pointer);
        reader.partition = gop.front().mountpoint;
        REQUIRE CHECK(source().readFrames(buffer, {reader}, nullptr));
        REQUIRE CHECK(key.valid && !key.frames.empty());
        CHECK(key.frames.front().isKey());
        CHECK(key.frames.front().captureTime() == gop.front().t);
        std::vector<unsigned char> const payload = bytes(108, 8);
        REQUIRE CHECK_EQUAL(108u + 252u, key.frames.front().recordLength);
        CHECK(std::memcmp(buffer->getBuffer() + key.frames.front().payloadPosition(), payload.data(), payload.size()) ==
              0);

        // One frame forward shows the frame at 750 ms, one back the frame at 500 ms again.
        auto const shown = [&] {
            std::vector<dvrDataIndex> const rows = camera->gopAt(view.getExactTime());
            return rows.empty() ? dvrTime() : rows.back().t;
        };
        view.seekNext(1);
        CHECK(eventually([&] { return view.getSession()->getSeekNext() == 0 && shown() == dvrTime(first + 2, 750); }));
        view.seekNext(-1);
        CHECK(eventually([&] { return view.getSession()->getSeekNext() == 0 && shown() == dvrTime(first + 2, 500); }));

        // Played on from the last second, the view turns live at the end of the recordings.
        view.seekTo(dvrTime(first + 7, 0));
        view.setPlaybackState(4);
        CHECK(eventually("live", [&] { return view.getPlaybackState() == dvrView::s_liveState; }));
        CHECK(view.getLiveMode());
        endLink();
    }

    // Without a connected link, or with a name that is no recorder link, a read fails at once.
    TEST_FIXTURE(RemoteFramesFixture, AReadNeedsAConnectedLink)
    {
        Result result;
        std::vector<Reader> const readers = {result.reader(0, 0)};
        auto const started = std::chrono::steady_clock::now();
        CHECK(!source().readFrames(buffer, readers, nullptr));
        CHECK(!dvrRecordSource(US("plaindevice"), dvr::UString()).readFrames(buffer, readers, nullptr));
        CHECK(!dvrRecordSource(US("nosuchdevice"), dvr::UString()).readFrames(buffer, readers, nullptr));
        CHECK(std::chrono::steady_clock::now() - started < std::chrono::milliseconds(500));
        CHECK_EQUAL(0, reading.requests.load());
        CHECK(!result.loaded);
    }
}

} // namespace remote_frame_read_test
