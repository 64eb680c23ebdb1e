// Tests of the playback camera and its buffer filler on small stores written by the recording
// store's writer: the picture at a playback time, frame steps, the buffering state, the trimming of
// far rows, audio under the playback time and a camera whose recordings are absent.
#include "cameras/buffer_filler.h"
#include "cameras/playback_camera.h"
#include "cameras/tests/local_camera.h"

#include "audio/audio_clip.h"
#include "audio/local_audio.h"
#include "database/tests/database_rights_fake.h"
#include "devices/peripheral_factory.h"
#include "devices/tests/camera_fixture.h"
#include "devices/type_registry.h"
#include "link/client_frame_reading.h"
#include "link/device_client.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "records/frame_link.h"
#include "runtime/notify_flag.h"
#include "runtime/observer.h"
#include "store/file_system.h"
#include "store/tests/index_fixture.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "users/global_state.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using dvr::testing::eventually;

namespace {

using dvr::US;

// The recordings lie 100 s before the fixed clock's time.
dvrTime const recordedAt(1'700'000'000 - 100, 0);
dvrCameraID const recorded(3, 1);

dvrTime at(int ms)
{
    return recordedAt + dvrTime::convertMillis(ms);
}

struct RecordedFrame {
    int ms;
    bool key;
    unsigned char shade; // grey level of the picture; audio frames: their sample value
};

// A store folder with its index, written by the store's writer; its frames are read back through a
// folder record source.
struct Recording {
    explicit Recording(std::vector<RecordedFrame> const& video, std::vector<RecordedFrame> const& audio = {})
    {
        dvrFileSystemPointer pointer;
        pointer.partitions[0] = {'a', 2};
        pointer.count = 1;
        // On the heap: the thread checker would take its locks for those of a later test's object
        // at the same stack place.
        auto const storeOwner =
            std::make_unique<dvrFileSystem>(pointer, root(), dvrStoreOptions{256, 533725184, 1, 0, false, {}, 0});
        dvrFileSystem& store = *storeOwner;
        for (RecordedFrame const& frame : video) {
            std::string const picture = cameras_test::jpegPicture(64, 48, frame.shade);
            dvrFileQueueData data;
            data.head.length = static_cast<std::uint32_t>(picture.size());
            data.head.width = 64;
            data.head.height = 48;
            data.head.flags = frame.key ? dvrImageHeader::KEY : 0;
            data.head.codec = {'M', 'J', 'P', 'G'};
            data.head.motion[0] = frame.shade; // tells the frames' grids apart
            data.time = at(frame.ms);
            data.camera = recorded;
            store.pushFile(reinterpret_cast<unsigned char const*>(picture.data()), data);
        }
        for (RecordedFrame const& frame : audio) {
            std::vector<unsigned char> const samples(800, frame.shade); // 100 ms of mu-law at 8000/s
            dvrFileQueueData data;
            data.head.length = 800;
            data.head.width = 8000;
            data.head.height = 8;
            data.head.flags = dvrImageHeader::AUDIO_FRAME | dvrImageHeader::KEY;
            data.head.codec = {'M', 'L', 'A', 'W'};
            data.time = at(frame.ms);
            data.camera = recorded.createIdOfType(dvr::AUDIO, 0);
            store.pushFile(samples.data(), data);
        }
        store.stopFileWrite();
    }
    dvr::UString root() const { return store_fixture::U(index.folder.path().string()); }
    dvrRecordSource source() const { return dvrRecordSource(dvr::UString(), root()); }

    store_fixture::IndexFolder index;
};

// The first byte of the packed grid of the camera's last motion; -1 without one.
int motionOf(dvrCamera const& camera)
{
    dvrMotion const motion = camera.motion().getMotion();
    return motion ? motion->getPacked()[0] : -1;
}

// The grey level of the camera's picture; -1 without one.
int shadeOf(dvrCamera const& camera)
{
    dvrImage const image = camera.getImage();
    if (!image.isOk())
        return -1;
    return image.getPlane(0)[image.getLinesize(0) * 24 + 32];
}

// The process's threads.
std::size_t threadCount()
{
    std::size_t count = 0;
    for ([[maybe_unused]] auto const& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

bool near(int shade, int expected)
{
    return std::abs(shade - expected) <= 6;
}

// Notes the clips played.
class NotingAudio : public dvr::LocalAudio {
public:
    struct Played {
        int source;
        int speed;
        std::uint32_t samples;
        int rate;
    };
    void outputAudio(int source, int speed, audio::AudioClip const& clip, int rate) override
    {
        std::lock_guard<std::mutex> const lock(m_lock);
        m_played.push_back({source, speed, clip.size(), rate});
    }
    void toggleInputAudio(bool) override {}
    bool captureSpeakMic(audio::AudioClip*) override { return false; }
    void stopAllAudioOutput() override { ++stops; }
    int reserveAudioSource() override { return 4; }
    bool getKeyState(int) override { return false; }
    std::vector<Played> played() const
    {
        std::lock_guard<std::mutex> const lock(m_lock);
        return m_played;
    }
    std::atomic<int> stops = 0;

private:
    mutable std::mutex m_lock;
    std::vector<Played> m_played;
};

// Not initialising, without global settings.
class RunningState : public dvr::GlobalState {
public:
    dvrSettingSet* globalSettings() override { return nullptr; }
    bool isInitializing() override { return false; }
};

struct PlaybackFixture {
    PlaybackFixture()
    {
        services.rights.held = {"c_rec"};
        services.rights.seesAllCameras = true;
    }

    // A camera over the recording, shown to a viewer, whose view window covers the recordings.
    std::unique_ptr<dvrCamera_viewer> camera(Recording const& recording)
    {
        auto made = std::make_unique<dvrCamera_viewer>(recording.source(), recorded, recorded);
        viewer = made->viewers().requestResolution(64, 48);
        made->mergeIndexBufferCache({}, at(-10'000), at(100'000));
        return made;
    }

    camera_fixture::Services services;
    objects_fixture::MainLoopFake mainLoop;
    dvr::Installed<dvr::GlobalState, RunningState> globals;
    database_fixture::DatabaseRightsFake databaseRights{[](dvr::UString const&) { return true; }};
    dvr::ScopedService<dvr::FrameReadingServices> const frameReading{&dvr::clientFrameReading()};
    dvr::RequestHandle viewer;
};

std::vector<RecordedFrame> tenFrames()
{
    std::vector<RecordedFrame> frames;
    for (int i = 0; i < 10; ++i)
        frames.push_back({i * 100, i == 0 || i == 5, static_cast<unsigned char>(20 + 20 * i)});
    return frames;
}

// A link that stays connected.
class ConnectedLink : public dvrConnection {
public:
    ConnectedLink() : dvrConnection(State::Connected) {}
    bool sendBytes(std::string const&) override { return true; }
    bool isConsistent() const override { return true; }
};

// A camera of another recorder, on its link.
class RemoteCamera : public dvrCamera {
public:
    explicit RemoteCamera(dvrDevice* link) : dvrObject(nullptr), dvrCamera(nullptr, link) {}
    ~RemoteCamera() override { deinit(); }
    dvr::UString getType() const override { return US("remotecam"); }
    int getDeviceID() const override { return 7; }
    int getChannel() const override { return 2; }
};

// The core lists the given objects.
class ObjectListing : public camera_fixture::QueueServices {
public:
    std::vector<dvrSharedObject<dvrObject>> objects() override { return listed; }
    std::vector<dvrSharedObject<dvrObject>> listed;
};

// Hands an answer to the request's handler as the link's reading thread does.
void answer(dvrDevice_client const& link, std::uint32_t id, std::string const& text)
{
    dvrSharedObject<dvrResponseHandler> handler;
    {
        std::lock_guard<std::recursive_mutex> const lock(link.getRequestsMutex());
        if (dvrDevice_client::Request const* const request = link.getRequest(id))
            handler = request->handler;
    }
    if (!handler)
        return;
    auto* const buffer = static_cast<char*>(handler->getBuffer(static_cast<unsigned>(text.size() + 1), id));
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = 0;
    handler->dataReceived(buffer, static_cast<unsigned>(text.size()), id);
}

std::string chunkOf(std::string const& picture)
{
    return "MJPG 64 48 " + std::to_string(picture.size() + 198) + "\r\n" + picture + std::string(198, '\1');
}

} // namespace

SUITE(PlaybackCamera)
{
    // The picture at a playback time is the frame recorded at or before it, whether the time moves
    // forward, jumps back behind the frames shown or lands between two keyframes; the frame's
    // recorded motion grid comes with it.
    TEST_FIXTURE(PlaybackFixture, PictureIsTheFrameAtOrBeforeThePlaybackTime)
    {
        Recording const recording(tenFrames());
        auto const playback = camera(recording);
        struct Case {
            int ms;
            int frame;
        } const cases[] = {{350, 3}, {400, 4}, {799, 7}, {120, 1}, {950, 9}, {500, 5}, {0, 0}, {30000, 9}};
        for (Case const& test : cases) {
            playback->seekTo(at(test.ms));
            CHECK_CASE(std::to_string(test.ms),
                       eventually([&] { return near(shadeOf(*playback), 20 + 20 * test.frame); }));
            CHECK_CASE(std::to_string(test.ms),
                       eventually([&] { return motionOf(*playback) == 20 + 20 * test.frame; }));
        }
        CHECK_EQUAL("viewercam", playback->getType().getUTF8());
        CHECK_EQUAL(0, playback->getStatus().bufferLevel.get());
    }

    // Before the first frame there is nothing to show and the camera reports its beginning; after
    // the last one it reports its end.
    TEST_FIXTURE(PlaybackFixture, BeginningAndEndOfTheRecordings)
    {
        Recording const recording(tenFrames());
        auto const playback = camera(recording);
        playback->seekTo(at(-5000));
        CHECK(eventually([&] { return playback->isAtBeginning(); }));
        CHECK(!playback->isAtEnd());
        CHECK_EQUAL(-1, shadeOf(*playback));
        playback->seekTo(at(5000));
        CHECK(eventually([&] { return playback->isAtEnd(); }));
        CHECK(!playback->isAtBeginning());
    }

    // Frame steps: forward gives the next frame's time, backward 1 ms before the current frame's.
    TEST_FIXTURE(PlaybackFixture, SteppingForwardAndBack)
    {
        Recording const recording(tenFrames());
        auto const playback = camera(recording);
        playback->seekTo(at(350));
        REQUIRE CHECK(eventually([&] {
            return playback->getIndexBuffer(dvr::VIDEO, 0)->entries->size() == 10 && !playback->isBuffering();
        }));
        CHECK(at(400) == playback->seekNext_internal(at(350), FORWARD).first);
        CHECK(at(299) == playback->seekNext_internal(at(350), BACKWARD).first);
        CHECK(at(599) == playback->seekNext_internal(at(400), FORWARD).second);
        CHECK(at(999) == playback->seekNext_internal(at(999), FORWARD).first); // no next frame
        playback->seekTo(playback->seekNext_internal(at(350), BACKWARD).first);
        CHECK(eventually([&] { return near(shadeOf(*playback), 20 + 20 * 2); }));
    }

    // The camera buffers until the view's window covers the playback time, and again when the time
    // leaves it.
    TEST_FIXTURE(PlaybackFixture, BufferingWhileTheWindowDoesNotCoverTheTime)
    {
        Recording const recording(tenFrames());
        dvrCamera_viewer playback(recording.source(), recorded, recorded);
        dvr::RequestHandle const shown = playback.viewers().requestResolution(64, 48);
        playback.seekTo(at(350));
        CHECK(playback.isBuffering());
        CHECK_EQUAL(6, playback.getStatus().streamState.get());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        CHECK_EQUAL(-1, shadeOf(playback));

        playback.mergeIndexBufferCache({}, at(0), at(1000));
        CHECK(eventually([&] { return !playback.isBuffering(); }));
        CHECK_EQUAL(1, playback.getStatus().streamState.get());
        CHECK(eventually([&] { return near(shadeOf(playback), 80); }));

        playback.seekTo(at(1500));
        CHECK(playback.isBuffering());
    }

    // A camera resting for a live view holds no thread, fetches no rows and captures nothing; the end
    // of the rest starts its filler and its playback again at the time it was moved to meanwhile.
    TEST_FIXTURE(PlaybackFixture, RestingFetchesNothingUntilTheRestEnds)
    {
        std::vector<RecordedFrame> frames;
        for (int i = 0; i < 90; ++i)
            frames.push_back({i * 100, true, static_cast<unsigned char>(20 + 2 * i)});
        Recording const recording(frames);
        auto const playback = camera(recording);
        auto lastRow = [&] {
            auto const buffer = playback->getIndexBuffer(dvr::VIDEO, 0);
            return buffer->entries->empty()
                       ? -1
                       : int((buffer->entries->rbegin()->first.t - recordedAt).toMilliSeconds() / 100);
        };
        playback->seekTo(at(1000));
        REQUIRE CHECK(eventually([&] { return near(shadeOf(*playback), 40); }));
        int const filled = lastRow();
        std::size_t const running = threadCount();
        dvr::RequestHandle rest = playback->holdWhileLive();
        CHECK(playback->resting());
        CHECK(eventually([&] { return !playback->isCapturing(); }));
        CHECK(eventually([&] { return threadCount() == running - 2; }));
        playback->seekTo(at(8000));
        // Nothing to wait for: a filler that fetched had its rows up to frame 89 long before this.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        CHECK_EQUAL(filled, lastRow());
        rest.reset();
        CHECK(!playback->resting());
        CHECK_EQUAL(running, threadCount());
        CHECK(eventually([&] { return lastRow() == 89; }));
        CHECK(eventually([&] { return playback->isCapturing() && near(shadeOf(*playback), 180); }));
        // A second rest and its end, and the camera goes while it rests.
        rest = playback->holdWhileLive();
        CHECK(eventually([&] { return threadCount() == running - 2; }));
        rest.reset();
        CHECK_EQUAL(running, threadCount());
        rest = playback->holdWhileLive();
    }

    // Rows the view read for its window are merged without a query of their own; rows of other
    // cameras are left out, and so is every row while the playback time lies outside the window.
    TEST_FIXTURE(PlaybackFixture, ViewRowsAreMerged)
    {
        Recording const recording({});
        auto rows = std::make_shared<std::set<dvrDataIndex>>();
        for (int i = 0; i < 3; ++i) {
            dvrDataIndex row(at(i * 100));
            row.device = i == 2 ? 4 : 3;
            row.channel = 1;
            rows->insert(row);
        }
        struct Case {
            int ms;
            std::size_t merged;
        } const cases[] = {{150, 2}, {5000, 0}};
        for (Case const& test : cases) {
            dvrCamera_viewer playback(recording.source(), recorded, recorded);
            playback.seekTo(at(test.ms));
            playback.mergeIndexBufferCache(rows, at(0), at(1000));
            CHECK_CASE(std::to_string(test.ms),
                       eventually([&] { return playback.getIndexBuffer(dvr::VIDEO, 0)->from == at(0); }));
            CHECK_CASE_EQUAL(std::to_string(test.ms), test.merged,
                             playback.getIndexBuffer(dvr::VIDEO, 0)->entries->size());
        }
    }

    // A camera whose recordings are absent shows nothing, stops buffering once the view's window
    // covers the time and reports both ends; a source without index reads as empty too.
    TEST_FIXTURE(PlaybackFixture, RecordingsAbsent)
    {
        Recording const empty({});
        dvr::testing::TempFolder nowhere;
        dvrRecordSource const sources[] = {
            empty.source(), dvrRecordSource(dvr::UString(), store_fixture::U(nowhere.file("none").string()))};
        for (dvrRecordSource const& source : sources) {
            dvrCamera_viewer playback(source, recorded, recorded);
            dvr::RequestHandle const shown = playback.viewers().requestResolution(64, 48);
            playback.seekTo(at(100));
            playback.mergeIndexBufferCache({}, at(0), at(1000));
            CHECK(eventually([&] { return playback.isAtBeginning() && playback.isAtEnd(); }));
            CHECK(!playback.isBuffering());
            CHECK_EQUAL(-1, shadeOf(playback));
        }
    }

    // On each refresh tick the picture age returns to 0 while the picture lies within 30 s of the
    // playback time; further away it grows with the time between ticks, up to 255, and a new picture
    // makes it 0 again.
    TEST_FIXTURE(PlaybackFixture, PictureAgeFollowsTheRefreshTicks)
    {
        dvrNotifier tick;
        objects_fixture::MainLoopFake const ticking(&tick);
        Recording const recording(tenFrames());
        auto const playback = camera(recording);
        dvr::Guarded<std::uint8_t>& age = playback->getStatus().bufferLevel;
        playback->seekTo(at(450));
        REQUIRE CHECK(eventually([&] { return near(shadeOf(*playback), 100); }));
        age.set(7);
        tick.notify(DVR_NOTIFY_REFRESH);
        CHECK_EQUAL(0, age.get());
        // The last frame, 29.1 s before the playback time, is still current.
        playback->seekTo(at(30'000));
        REQUIRE CHECK(eventually([&] { return playback->getProcessedTime() == at(30'000); }));
        REQUIRE CHECK(near(shadeOf(*playback), 200));
        tick.notify(DVR_NOTIFY_REFRESH);
        CHECK_EQUAL(0, age.get());

        playback->seekTo(at(50'000));
        REQUIRE CHECK(eventually([&] { return playback->getProcessedTime() == at(50'000); }));
        struct Step {
            int ms; // clock time passed since the tick before
            int age;
        } const steps[] = {{0, 1}, {400, 51}, {7, 51}, {80, 61}, {10'000, 255}, {10'000, 255}};
        for (Step const& step : steps) {
            services.clock.advance(dvrTime::convertMillis(step.ms));
            tick.notify(DVR_NOTIFY_REFRESH);
            CHECK_CASE(std::to_string(step.ms) + " ms", step.age == age.get());
        }

        playback->seekTo(at(450));
        CHECK(eventually([&] { return age.get() == 0 && near(shadeOf(*playback), 100); }));
        tick.notify(DVR_NOTIFY_REFRESH);
        CHECK_EQUAL(0, age.get());
    }

    // Each playback camera is an object of its own, with a UUID of its own, and its type record is a
    // camera type that is not among the registered ones.
    TEST_FIXTURE(PlaybackFixture, OwnUuidAndAnUnregisteredTypeRecord)
    {
        Recording const recording({});
        dvrCamera_viewer first(recording.source(), recorded, recorded);
        dvrCamera_viewer second(recording.source(), recorded, recorded);
        CHECK(first.hasUUID());
        CHECK(first.getUUID() != second.getUUID());

        PeripheralFactory<dvrDevice> const* const type = first.getDeviceType();
        REQUIRE CHECK(type != nullptr);
        CHECK_EQUAL("viewer", type->typeKey.getUTF8());
        CHECK_EQUAL("Recording viewer", type->displayName.ToStdString());
        CHECK_EQUAL(-1, type->sortKey);
        CHECK(type->isCamera);
        CHECK(type->category == dvr::DeviceCategory::Service);
        CHECK(type->creator == nullptr && type->cameraCreator == nullptr);
        CHECK(::getDeviceType(US("viewer")) == nullptr);
    }

    // The camera is named after its live camera; without one, after the id.
    TEST_FIXTURE(PlaybackFixture, NamedAfterTheIdWithoutLiveCamera)
    {
        Recording const recording({});
        dvrCamera_viewer playback(recording.source(), dvrCameraID(0x1f, 2), recorded);
        CHECK_EQUAL("device 1F, channel 2", playback.getSettingSet()->getS(US("name")).getUTF8());
        CHECK_EQUAL(0x1f, playback.getDeviceID());
        CHECK_EQUAL(3, playback.getRecordDeviceID());
        CHECK(playback.hasAudio());
        CHECK_EQUAL(0, playback.skipPFrames());
    }

    // Without the right to recordings nothing is read or shown.
    TEST_FIXTURE(PlaybackFixture, NothingShownWithoutTheRight)
    {
        Recording const recording(tenFrames());
        services.rights.held.clear();
        auto const playback = camera(recording);
        playback->seekTo(at(350));
        CHECK(eventually([&] { return !playback->isBuffering(); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        CHECK_EQUAL(-1, shadeOf(*playback));
    }
}

SUITE(BufferFiller)
{
    // Where a buffer is cut: a side is trimmed only beyond 49 rows, behind the playback time back to
    // 25 rows or to the nearest keyframe beyond them, ahead to 25 rows.
    TEST(BoundsTrimOnlyLongSides)
    {
        struct Case {
            char const* name;
            int rows;
            int current;  // index of the row at the playback time
            int keyAt;    // the one row with a keyframe flag; -1: every row
            int kept;     // rows kept
            int keptFrom; // index of the first row kept
        } const cases[] = {
            {"49 behind", 60, 48, -1, 60, 0},
            {"50 behind", 60, 49, -1, 25 + 10, 25},
            {"50 behind, key further back", 60, 49, 10, 40 + 10, 10},
            {"50 behind, no key before", 60, 49, 59, 60, 0},
            {"49 ahead", 60, 10, -1, 60, 0},
            {"50 ahead", 61, 10, -1, 11 + 25, 0},
        };
        for (Case const& test : cases) {
            dvrCamera_viewer::Entries entries;
            for (int i = 0; i < test.rows; ++i) {
                dvrDataIndex row(at(i * 100));
                row.device = 3;
                row.channel = 1;
                row.flags = test.keyAt < 0 || test.keyAt == i ? dvrDataIndex::KEY : 0;
                entries.emplace(row, dvrCamera_viewer::DataHandle(new dvrCamera_viewer::Data));
            }
            dvrBufferFiller::Bounds const bounds = dvrBufferFiller::calculateBounds(entries, at(test.current * 100));
            CHECK_CASE_EQUAL(test.name, test.kept, int(std::distance(bounds.first, bounds.last)));
            CHECK_CASE_EQUAL(test.name, test.keptFrom, int(std::distance(entries.cbegin(), bounds.first)));
            CHECK_CASE_EQUAL(test.name, test.current + 1, bounds.before);
        }
    }

    // Moving on through a longer recording, the rows fall behind and are trimmed back to 25 rows;
    // their data stays shared with the rows kept.
    TEST_FIXTURE(PlaybackFixture, FarRowsAreTrimmed)
    {
        std::vector<RecordedFrame> frames;
        for (int i = 0; i < 90; ++i)
            frames.push_back({i * 100, true, 100});
        Recording const recording(frames);
        auto const playback = camera(recording);
        auto firstRow = [&] {
            auto const buffer = playback->getIndexBuffer(dvr::VIDEO, 0);
            return buffer->entries->empty()
                       ? -1
                       : int((buffer->entries->begin()->first.t - recordedAt).toMilliSeconds() / 100);
        };
        auto rows = [&] { return int(playback->getIndexBuffer(dvr::VIDEO, 0)->entries->size()); };
        playback->seekTo(at(3000));
        CHECK(eventually([&] { return firstRow() == 6 && rows() == 50; }));
        playback->seekTo(at(5000));
        CHECK(eventually([&] { return firstRow() == 6 && rows() >= 65; }));
        playback->seekTo(at(6000));
        CHECK(eventually([&] { return firstRow() == 36; }));
        CHECK_EQUAL(-1, firstRow() == 36 ? -1 : firstRow());
    }
}

SUITE(PlaybackAudio)
{
    // Audio rows are buffered while someone asks for them; the frame under the playback time is
    // found; before the first row there is none. The camera holding the exclusive audio plays each
    // frame once, and nothing while the slider is dragged.
    TEST_FIXTURE(PlaybackFixture, AudioUnderThePlaybackTime)
    {
        Recording const recording(tenFrames(), {{0, true, 0x11}, {100, true, 0x22}, {200, true, 0x33}});
        dvr::Installed<dvr::LocalAudio, NotingAudio> speakers;
        auto const playback = camera(recording);
        playback->seekTo(at(150));
        std::optional<std::size_t> frame;
        CHECK(!playback->getAudio(frame, at(150), 0, nullptr));
        dvr::RequestHandle const audio = playback->requestAudioBuffering();
        CHECK(playback->bufferAudio());
        REQUIRE CHECK(eventually([&] { return playback->getIndexBuffer(dvr::AUDIO, 0)->entries->size() == 3; }));

        dvrCamera_viewer::DataHandle const data = playback->getAudio(frame, at(150), 0, nullptr);
        REQUIRE CHECK(data && data->valid() && frame);
        std::vector<dvrCamera_viewer::Data::Frame> const frames = data->frames();
        REQUIRE CHECK(*frame < frames.size());
        CHECK(at(100) == frames[*frame].captureTime());
        CHECK_EQUAL(0x22, int(data->buffer()->getBuffer()[frames[*frame].payloadPosition()]));
        CHECK(!playback->getAudio(frame, at(-1), 0, nullptr));

        // Only the camera holding the exclusive audio plays; each frame once, and again only after
        // more than a second once its clip has ended.
        playback->seekTo(at(250));
        CHECK(eventually([&] { return playback->getProcessedTime() == at(250); }));
        CHECK(speakers.played().empty());
        // Taking the exclusive audio changes what searches over the camera's recordings take in.
        struct SearchChanges : dvrObserver {
            using dvrObserver::receiveNotify;
            void receiveNotify(dvrNotifier*, dvrNotifyFlag flag) override { count += flag == DVR_NOTIFY_VIEW_CAMERAS; }
            std::atomic<int> count{0};
        } searchChanges;
        REQUIRE CHECK(playback->searchNotifier() != nullptr);
        playback->searchNotifier()->addObserver(&searchChanges, DVR_NOTIFY_VIEW_CAMERAS);
        playback->audio().toggleExclusiveAudio();
        CHECK_EQUAL(1, searchChanges.count.load());
        playback->seekTo(at(260));
        CHECK(eventually([&] { return speakers.played().size() == 1; }));
        playback->seekTo(at(270));
        CHECK(eventually([&] { return playback->getProcessedTime() == at(270); }));
        REQUIRE CHECK_EQUAL(1u, speakers.played().size());
        CHECK_EQUAL(4, speakers.played()[0].source);
        CHECK_EQUAL(1, speakers.played()[0].speed);
        CHECK_EQUAL(800u, speakers.played()[0].samples);
        CHECK_EQUAL(8000, speakers.played()[0].rate);
        services.clock.advance(dvrTime(2, 0));
        playback->seekTo(at(280));
        CHECK(eventually([&] { return speakers.played().size() == 2; }));

        int const stopsBefore = speakers.stops.load();
        playback->notifyDragging(true);
        CHECK_EQUAL(stopsBefore + 1, speakers.stops.load());
        playback->notifySpeed(0);
        CHECK_EQUAL(stopsBefore + 2, speakers.stops.load());
        playback->seekTo(at(50));
        CHECK(eventually([&] { return playback->getProcessedTime() == at(50); }));
        CHECK_EQUAL(2u, speakers.played().size());
        playback->audio().toggleExclusiveAudio();
        CHECK_EQUAL(2, searchChanges.count.load());
        playback->searchNotifier()->removeObservers(&searchChanges);
    }
}

SUITE(RemotePlayback)
{
    // A camera of a link that records recompressed streams from the other recorder: one request
    // while a viewer asks for a size, the last picture of each answer shown, "access denied" ends
    // the request and leaves the picture.
    TEST_FIXTURE(PlaybackFixture, RequestFollowsViewersAndAnswersAreShown)
    {
        dvrDevice_client link(nullptr, dvrDevice_client::Mode::Ordinary);
        link.getSettingSet()->setIn(US("lowbandwidthrec"), 1);
        link.getSettingSet()->setIn(US("recompress"), 1);
        link.getSettingSet()->setIn(US("quality"), 70);
        link.setConnection(dvrSharedObject<dvrConnection>(new ConnectedLink));
        dvrSharedObject<dvrObject> const live(new RemoteCamera(&link));
        dvr::Installed<dvr::DeviceServices, ObjectListing> listing;
        listing.listed = {live};

        dvrCamera_viewer playback(dvrRecordSource(), dvrCameraID(7, 2), dvrCameraID(7, 2));
        CHECK(playback.isRemote());
        CHECK(!playback.isBuffering());
        CHECK_EQUAL(live->getLabel().getUTF8(), playback.getSettingSet()->getS(US("name")).getUTF8());
        CHECK_EQUAL(0u, playback.remoteRequestId());
        {
            dvr::RequestHandle const shown = playback.viewers().requestResolution(64, 48);
            std::uint32_t const id = playback.remoteRequestId();
            REQUIRE CHECK(id != 0);
            {
                std::lock_guard<std::recursive_mutex> const lock(link.getRequestsMutex());
                REQUIRE CHECK(link.getRequest(id) != nullptr);
                CHECK_EQUAL("getrecording 2 multipleframes=1 viewwidth=64 viewheight=48 quality=70",
                            link.getRequest(id)->text.getUTF8());
            }
            // The pictures carry the time of the other recorder's view, not this camera's.
            dvrTime const remoteView(1'700'000'123, 456);
            link.setServerViewPos(remoteView);
            answer(link, id,
                   chunkOf(cameras_test::jpegPicture(64, 48, 40)) + chunkOf(cameras_test::jpegPicture(64, 48, 200)) +
                       "MJPG 64 48 9999\r\nxx");
            CHECK(near(shadeOf(playback), 200));
            CHECK(playback.getImage().getTime() == std::optional<dvrTime>(remoteView));
            CHECK_EQUAL(2, playback.getStatus().framesReceived.get());
            CHECK_EQUAL(1, playback.getStatus().streamState.get());

            answer(link, id, std::string("access denied") + '\0');
            CHECK_EQUAL(0u, playback.remoteRequestId());
            std::lock_guard<std::recursive_mutex> const lock(link.getRequestsMutex());
            CHECK(link.getRequest(id) == nullptr);
            CHECK(near(shadeOf(playback), 200));
        }
        link.getSettingSet()->setIn(US("recompress"), 0);
        dvr::RequestHandle const again = playback.viewers().requestResolution(32, 24);
        std::uint32_t const plain = playback.remoteRequestId();
        std::lock_guard<std::recursive_mutex> const lock(link.getRequestsMutex());
        REQUIRE CHECK(link.getRequest(plain) != nullptr);
        CHECK_EQUAL("getrecording 2 multipleframes=1", link.getRequest(plain)->text.getUTF8());
    }
}
