// Tests of the clip export: the frame plan's arithmetic, the stamp, the audio placement, the
// composition of a frame (grid, watermark place, black padding, long stamps), and whole runs over
// recordings written by the store's writer, read back with ffprobe and ffmpeg.
#include "backup/backup_task.h"
#include "backup/clip_frame.h"
#include "backup/clip_logo.h"
#include "backup/frame_plan.h"
#include "backup/multi_clip_task.h"
#include "backup/tests/backup_fixture.h"
#include "image/logo_picture.h"

#include "cameras/playback_camera.h"
#include "codecs/codec.h"
#include "database/time_lookup.h"
#include "devices/tests/camera_fixture.h"
#include "dewarp/object_tree_services.h"
#include "image/pixel_format.h"
#include "image/tests/picture_settings.h"
#include "objects/main_loop.h"
#include "playback/view.h"
#include "playback/view_index_sql.h"
#include "records/record_frame_caches.h"
#include "runtime/observer.h"
#include "runtime/task_scheduler.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/file_size_limit.h"
#include "testing/log_capture.h"
#include "testing/temp_folder.h"
#include "testing/time_zone.h"
#include "tools/installation_layout.h"
#include "tools/steady_clock.h"
#include "users/global_state.h"
#include "users/tests/user_log_fixture.h"
#include "users/user.h"

#include <UnitTest++/UnitTestPP.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using backup_fixture::at;
using dvr::MultiClipTask;
using dvr::US;
using dvr::testing::eventually;

std::uint8_t const* pixel(dvrImage const& picture, unsigned x, unsigned y)
{
    unsigned const bytes = picture.getPixelFormat() == dvr::PixelFormat::RGB24 ? 3 : 4;
    return picture.getPlane(0) + y * static_cast<unsigned>(picture.getLinesize(0)) + x * bytes;
}

// A flat RGB32 picture.
dvrImage flat(unsigned width, unsigned height, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    dvrImage picture = dvr::blackPicture(width, height);
    auto* const pixels = const_cast<std::uint8_t*>(picture.getPlane(0));
    for (unsigned i = 0; i < width * height; ++i) {
        pixels[4 * i] = red;
        pixels[4 * i + 1] = green;
        pixels[4 * i + 2] = blue;
    }
    return picture;
}

// The logo of these tests: 64 x 32, white.
class WhiteLogo final : public dvr::LogoPicture {
public:
    dvrImage logo() override { return flat(64, 32, 255, 255, 255); }

private:
    dvr::ScopedService<dvr::LogoPicture> const m_installed{this};
};

// The packaged Roboto Bold as the built-in font of the stamps, in a resources folder that lives until
// the tests end (the font paths are fixed on the first drawing).
void useStampFont()
{
    static dvr::testing::TempFolder const resources;
    static bool const ready = [] {
        std::filesystem::create_directories(resources.file("fonts"));
        std::filesystem::create_symlink("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Bold.ttf",
                                        resources.file("fonts") / "Roboto-Bold.ttf");
        resources.write("brand.json", "{\"productname\": \"Vorelt\"}\n");
        dvr::InstallationLayout layout = dvr::installationLayout();
        layout.resourcesDirectory = dvr::UString::fromUTF8(resources.path().string());
        dvr::setInstallationLayout(layout);
        return true;
    }();
    (void)ready;
}

// The output of a command (stdout and stderr).
std::string run(std::string const& command)
{
    std::string output;
    FILE* const pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return "popen failed";
    std::array<char, 512> chunk{};
    while (std::fgets(chunk.data(), chunk.size(), pipe) != nullptr)
        output += chunk.data();
    pclose(pipe);
    return output;
}

} // namespace

SUITE(ClipPlan)
{
    // Grid sides, time-lapse levels and the planned moments, with the carry across gaps.
    TEST(ThePlanFollowsTheRecordedRanges)
    {
        struct GridCase {
            std::size_t cameras;
            unsigned side;
        } const grids[] = {{0, 1}, {1, 1}, {2, 2}, {4, 2}, {5, 3}, {9, 3}, {10, 4}};
        for (GridCase const& test : grids)
            CHECK_CASE_EQUAL(std::to_string(test.cameras), test.side, dvr::gridSizeFor(test.cameras));

        struct LevelCase {
            std::int64_t total;
            int length;
            long level;
        } const levels[] = {{1000, 10, 60}, {1000, 0, 1}, {4, 10, 1}, {100000, 10, 3600}, {150, 10, 15}};
        for (LevelCase const& test : levels)
            CHECK_CASE_EQUAL(std::to_string(test.total) + "/" + std::to_string(test.length), test.level,
                             dvr::lookupLevelFor(test.total, test.length));

        struct MomentCase {
            char const* name;
            std::vector<std::pair<long, long>> ranges;
            double step;
            std::vector<std::int64_t> moments;
        } const moments[] = {
            {"carry across a gap", {{0, 10}, {20, 30}}, 4.0, {0, 4000, 8000, 22000, 26000}},
            {"25 per second", {{5, 6}}, 0.04, {}},
            {"range shorter than the carry", {{0, 3}, {10, 11}, {20, 30}}, 4.0, {0, 20000, 24000, 28000}},
            {"no step", {{0, 10}}, 0.0, {}},
        };
        for (MomentCase const& test : moments) {
            std::vector<std::int64_t> const planned = dvr::planMoments(test.ranges, test.step);
            if (std::string(test.name) == "25 per second") {
                REQUIRE CHECK_EQUAL(25u, planned.size());
                CHECK_EQUAL(5000, planned.front());
                for (std::size_t i = 1; i < planned.size(); ++i)
                    CHECK_EQUAL(40, planned[i] - planned[i - 1]);
                CHECK(planned.back() < 6000 && planned.back() >= 6000 - 40);
                continue;
            }
            CHECK_CASE(test.name, planned == test.moments);
        }

        CHECK(MultiClipTask::areValidForClip({Interval(dvrTime(1000, 0), dvrTime(8200, 0))}));
        CHECK(!MultiClipTask::areValidForClip({Interval(dvrTime(1000, 0), dvrTime(8201, 0))}));
        CHECK(MultiClipTask::getDefaultResolution(MultiClipTask::Cameras{}) == MultiClipTask::Size(1280, 720));
        MultiClipTask const empty;
        CHECK(empty.getStartTime() == dvrTime(0, 0));
        CHECK(!empty.usesSingleCamera());
        CHECK_EQUAL(1u, empty.getGridSize());
    }

    // The stamp in local time, the label of a single camera, and the cut of a stamp beyond what the
    // overlay draws; the audio placement.
    TEST(StampsAndAudioPlaces)
    {
        dvr::testing::TimeZoneScope const zone("UTC");
        dvrTime const moment(1704164645, 999); // 2024-01-02 03:04:05.999 UTC
        CHECK_EQUAL("2024-01-02 03:04:05 - Gate", dvr::clipStampText(moment, US("Gate")).getUTF8());
        CHECK_EQUAL("2024-01-02 03:04:05", dvr::clipStampText(moment, dvr::UString()).getUTF8());
        std::string const longLabel(120, 'x');
        std::string const cut = dvr::clipStampText(moment, dvr::UString::fromUTF8(longLabel)).getUTF8();
        CHECK_EQUAL(100u, cut.size());
        std::string const wide =
            dvr::clipStampText(moment,
                               dvr::UString::fromUTF8(std::string(40, 'a') + "\xc3\xa4\xc3\xa4" + std::string(60, 'b')))
                .getUTF8();
        CHECK(wide.size() <= 100u);
        CHECK(dvr::UString::tryFromUTF8(wide).has_value());

        // 25 frames written at 25 per second: 1 s of video; a frame 100 ms after the view time and
        // 50 ms from the end written goes to sample 8000 + 800; 1 ms from it follows on.
        dvrTime const now(1000, 0);
        CHECK(dvr::clipAudioPosition(25, 8000, 25, dvrTime(1000, 100), now, dvrTime(1000, 50)) ==
              std::optional<long long>(8800));
        CHECK(!dvr::clipAudioPosition(25, 8000, 25, dvrTime(1000, 100), now, dvrTime(1000, 99)));

        // Audio of a camera or track the clip has no stream for has no stream: it is left out, never
        // mixed into stream 0.
        std::map<dvrCameraID, std::map<int, int>> const streams = {{dvrCameraID(3, 0), {{0, 0}, {1, 2}}},
                                                                   {dvrCameraID(4, 0), {{1, 1}}}};
        struct StreamCase {
            dvrCameraID camera;
            int track;
            std::optional<int> stream;
        } const lookups[] = {
            {{3, 0}, 0, 0}, {{3, 0}, 1, 2}, {{4, 0}, 1, 1}, {{4, 0}, 0, std::nullopt}, {{5, 0}, 0, std::nullopt}};
        for (StreamCase const& test : lookups)
            CHECK_CASE(std::to_string(test.camera.device) + "/" + std::to_string(test.track),
                       dvr::clipAudioStream(streams, test.camera, test.track) == test.stream);
    }

    // The watermark lies at (W - w - 5, H - h - 5); a frame larger than the composed picture is black
    // outside it; a grid leaves a missing camera's cell black; a stamp too long to draw in full is
    // cut and drawn, and the frame kept.
    TEST(FramesAreComposedWithWatermarkStampAndBlackPadding)
    {
        useStampFont();
        WhiteLogo const logo;
        dvr::Installed<dvr::ImageSettings, image_test::PictureSettings> const pictureSettings;
        dvrImage const& watermark = dvr::createWatermark();
        REQUIRE CHECK(watermark.isOk());
        CHECK_EQUAL(68u, watermark.getWidth());
        CHECK_EQUAL(36u, watermark.getHeight());
        CHECK_EQUAL(4u, dvr::makeWatermark(dvrImage()).getWidth());

        dvr::Frames::Timestamp timestamp;
        timestamp.time = dvrTime(1704164645, 0);
        dvr::ClipComposition composition;
        composition.gridSize = 1;
        composition.contentSize = MultiClipTask::Size(1280, 720);
        composition.frameSize = MultiClipTask::Size(1280, 720);
        dvrImage const red = flat(640, 480, 200, 0, 0);
        dvrImage const frame = dvr::composeClipFrame({red}, timestamp, US("Gate"), composition);
        REQUIRE CHECK(frame.isOk());
        CHECK_EQUAL(1280u, frame.getWidth());
        // The watermark's frame (black at alpha 150) and logo (white) from (1207, 679).
        CHECK(pixel(frame, 1206, 690)[0] > 150);     // left of it: the picture
        CHECK(pixel(frame, 1207, 690)[0] < 120);     // its black border
        CHECK(pixel(frame, 1240, 695)[1] > 120);     // the logo inside
        CHECK(pixel(frame, 1240, 720 - 5)[0] > 150); // below it: the picture
        CHECK(pixel(frame, 600, 400)[0] > 150 && pixel(frame, 600, 400)[1] < 50);
        // The stamp's darkened box near the top left, with white text in it.
        bool white = false;
        for (unsigned x = 4; x < 200; ++x)
            white = white || pixel(frame, x, 14)[1] > 200;
        CHECK(white);
        // The label on its own line under the time, where a frame without a label shows the picture.
        auto textIn = [&](dvrImage const& image, unsigned top, unsigned bottom) {
            for (unsigned y = top; y < bottom; ++y)
                for (unsigned x = 4; x < 200; ++x)
                    if (pixel(image, x, y)[1] > 200)
                        return true;
            return false;
        };
        CHECK(textIn(frame, 30, 42));
        CHECK(!textIn(dvr::composeClipFrame({red}, timestamp, dvr::UString(), composition), 30, 42));

        // A long label: the stamp is cut and still drawn.
        dvrImage const longStamp =
            dvr::composeClipFrame({red}, timestamp, dvr::UString::fromUTF8(std::string(150, 'W')), composition);
        REQUIRE CHECK(longStamp.isOk());
        bool stamped = false;
        for (unsigned x = 4; x < 400; ++x)
            stamped = stamped || pixel(longStamp, x, 14)[1] > 200;
        CHECK(stamped);

        // Padding: a frame larger than the content is black outside it.
        composition.frameSize = MultiClipTask::Size(1280, 800);
        dvrImage const padded = dvr::composeClipFrame({red}, timestamp, US("Gate"), composition);
        REQUIRE CHECK(padded.isOk());
        CHECK_EQUAL(800u, padded.getHeight());
        for (unsigned const y : {720u, 760u, 799u})
            CHECK(pixel(padded, 100, y)[0] == 0 && pixel(padded, 100, y)[1] == 0 && pixel(padded, 100, y)[2] == 0);

        // A 2 x 2 grid of three pictures: the fourth cell stays black.
        composition.gridSize = 2;
        composition.frameSize = composition.contentSize;
        dvrImage const grid = dvr::composeClipFrame({red, red, red}, timestamp, US("ignored"), composition);
        REQUIRE CHECK(grid.isOk());
        CHECK(pixel(grid, 320, 200)[0] > 150);
        CHECK(pixel(grid, 960, 540)[0] < 10);
        CHECK(pixel(grid, 320, 540)[0] > 150);

        // No picture: no frame.
        CHECK(!dvr::composeClipFrame({}, timestamp, US("Gate"), composition).isOk());

        // Corrections: a rotation of 270 turns three times, 45 once, 0 leaves the picture.
        dvrImage const tall = flat(20, 10, 1, 2, 3);
        CHECK_EQUAL(10u, dvr::correctClipPicture(tall, false, false, 270).getWidth());
        CHECK_EQUAL(10u, dvr::correctClipPicture(tall, false, false, 45).getWidth());
        CHECK_EQUAL(20u, dvr::correctClipPicture(tall, false, false, 180).getWidth());
        CHECK(dvr::correctClipPicture(tall, false, false, 0) == tall);
    }
}

namespace {

// A flat picture of the brightness encoded as JPEG; empty when the encoder fails.
std::string flatJpeg(std::uint8_t brightness)
{
    dvrImage picture(320, 240, dvr::YUV420P, dvrTime(1'700'000'000), 16);
    for (unsigned plane = 0; plane < 3; ++plane)
        std::memset(const_cast<std::uint8_t*>(picture.getPlane(plane)), plane == 0 ? brightness : 128,
                    static_cast<std::size_t>(picture.getPlaneSize(plane)));
    std::unique_ptr<dvrCodec> const encoder = dvrCodec::create(dvrCodec::ENCODER, dvrCodec::MJPG);
    if (encoder == nullptr || !encoder->init(320, 240))
        return {};
    dvrDynamicBuffer<unsigned char> output;
    bool keyframe = false;
    if (!encoder->encode(picture, output, &keyframe))
        return {};
    return std::string(reinterpret_cast<char const*>(output.getBuffer()), output.getSize());
}

// JPEG frames of one camera every 100 ms over [fromMs, toMs), each a keyframe.
std::vector<backup_fixture::Frame> jpegFrames(std::int64_t fromMs, std::int64_t toMs, std::uint8_t brightness)
{
    std::string const jpeg = flatJpeg(brightness);
    std::vector<backup_fixture::Frame> made;
    for (std::int64_t ms = fromMs; ms < toMs; ms += 100)
        made.push_back({ms, true, false, jpeg, "MJPG", 320, 240});
    return made;
}

// Not initialising, without global settings.
class RunningState : public dvr::GlobalState {
public:
    dvrSettingSet* globalSettings() override { return nullptr; }
    bool isInitializing() override { return false; }
};

class NoDewarpers : public dvr::DewarperObjectTree {
public:
    std::vector<dvrSharedObject<dvrObject>> objects() override { return {}; }
    dvrSharedObject<dvrObject> object(dvr::UString const&) override { return {}; }
};

class NoFrameCaches : public dvr::RecordFrameCaches {
public:
    void findFrameCache(dvrRecordSource const&, dvrSharedObject<dvrFrameCache const>& cache) override
    {
        cache = dvrSharedObject<dvrFrameCache const>();
    }
};

// Everything a clip run needs in a test: the recordings and rights, the logo and font, the playback
// view's services and a scheduler.
struct ClipServices : backup_fixture::Services {
    ClipServices()
    {
        useStampFont();
        rights.scheduler = scheduler;
    }
    ~ClipServices() { scheduler->destroy(); }

    // The playback cameras of the recorded cameras, shown as themselves.
    dvrSharedObject<MultiClipTask::Cameras> cameras(std::vector<dvrCameraID> const& ids) const
    {
        dvrSharedObject<MultiClipTask::Cameras> list(new MultiClipTask::Cameras);
        for (dvrCameraID const& id : ids)
            list->push_back(dvrSharedObject<dvrCamera_viewer>(new dvrCamera_viewer(source.source(), id, id)));
        return list;
    }

    WhiteLogo logo;
    dvr::Installed<dvr::ImageSettings, image_test::PictureSettings> pictureSettings;
    dvr::Installed<dvr::DewarperObjectTree, NoDewarpers> dewarpers;
    objects_fixture::MainLoopFake mainLoop;
    dvr::Installed<dvr::GlobalState, RunningState> globals;
    dvr::Installed<dvr::RecordFrameCaches, NoFrameCaches> frameCaches;
    dvr::SqlViewIndex viewIndex;
    dvr::ScopedService<dvr::ViewIndex> const viewIndexInstalled{&viewIndex};
    dvr::IndexTimeLookups timeLookups;
    dvr::ScopedService<dvr::TimeLookups> const timeLookupsInstalled{&timeLookups};
    dvr::TaskScheduler* scheduler = new dvr::TaskScheduler(2);
    dvr::testing::TempFolder output;
};

// A playback camera that buffers until it is told it processed its time.
class StuckCamera final : public dvrViewCamera {
public:
    int getDeviceID() const override { return 3; }
    int getChannel() const override { return 0; }
    dvrRecordSource getRecordSource() const override { return dvrRecordSource(US("gone"), dvr::UString()); }
    void seekTo(dvrTime const& time) override
    {
        std::lock_guard const lock(m_lock);
        m_time = time;
    }
    dvrTime getTime() const override
    {
        std::lock_guard const lock(m_lock);
        return m_time;
    }
    dvrTime getProcessedTime() const override { return processed.load() ? getTime() : dvrTime(0, 0); }
    void notifySpeed(int) override {}
    void notifyDragging(bool) override {}
    bool isBuffering() const override { return !processed.load(); }
    bool isAtBeginning() const override { return false; }
    bool isAtEnd() const override { return false; }
    std::pair<dvrTime, dvrTime> frameStepEdges(dvrTime const& t, bool) const override { return {t, t}; }
    std::int64_t getSearchArea() const override { return 0; }
    bool getAreaSearch() const override { return false; }
    void clearIndexBuffers() override {}
    void mergeIndexBufferCache(std::shared_ptr<std::set<dvrDataIndex> const> const&, dvrTime const&,
                               dvrTime const&) override
    {
    }

    std::atomic<bool> processed{false};

private:
    mutable std::mutex m_lock;
    dvrTime m_time;
};

// Counts the task's notices of its last frame and notes, at the first, whether the clip was whole.
class FinalFrameWatch : public dvrObserver {
public:
    FinalFrameWatch(MultiClipTask& task, std::function<bool()> whole) : m_task(task), m_whole(std::move(whole))
    {
        m_task.addObserver(this, DVR_NOTIFY_CHANGED);
    }
    ~FinalFrameWatch() override { detachNotifiers(); }
    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier*, dvrNotifyFlag flag, dvrNotifyData*) override
    {
        if (flag != DVR_NOTIFY_CHANGED || m_task.getProgress() != m_task.getProgressMax())
            return;
        if (finalFrames++ == 0)
            wholeAtFinalFrame = m_whole();
    }

    int finalFrames = 0;
    bool wholeAtFinalFrame = false;

private:
    MultiClipTask& m_task;
    std::function<bool()> const m_whole;
};

// What ffprobe says of the clip's streams and frames, as "codec_name=...,nb_read_frames=..." lines.
std::string probe(std::filesystem::path const& clip)
{
    return run("ffprobe -v error -count_frames -show_entries stream=codec_type,codec_name,nb_read_frames,width,height "
               "-show_entries format=duration -of compact=p=0:nk=0 '" +
               clip.string() + "'");
}

} // namespace

SUITE(ClipRun)
{
    // One camera and four cameras over 2 s of recordings at 25 frames per second: 50 frames each, one
    // MPEG-4 stream of the planned size that ffmpeg decodes without a complaint; the progress counts
    // every frame.
    TEST_FIXTURE(ClipServices, ClipsOfOneAndFourCamerasPlayInFfmpeg)
    {
        dvrCameraID const ids[] = {{3, 0}, {4, 0}, {5, 0}, {6, 0}};
        std::uint8_t shade = 40;
        for (dvrCameraID const& id : ids)
            source.record(id, jpegFrames(0, 2'000, shade += 40));

        struct Case {
            char const* name;
            std::vector<dvrCameraID> cameras;
            unsigned grid;
        } const cases[] = {{"one camera", {ids[0]}, 1}, {"four cameras", {ids[0], ids[1], ids[2], ids[3]}, 2}};
        for (Case const& test : cases) {
            std::filesystem::path const clip = output.file(std::string(test.name) + ".mp4");
            MultiClipTask task(cameras(test.cameras), at(0), at(2'000), false, std::nullopt);
            CHECK_CASE_EQUAL(test.name, test.grid, task.getGridSize());
            CHECK_CASE_EQUAL(test.name, 50, task.getProgressMax());
            REQUIRE CHECK(task.init(dvrCodec::MPEG4, dvrCodec::MP4, wxString::FromUTF8(clip.string()),
                                    MultiClipTask::Size(640, 360), 80, false, 25));
            dvr::testing::LogCapture log;
            // The last frame is told only once the clip is whole: a download offered then finds it.
            FinalFrameWatch watch(task, [&] { return log.contains("Clip created. Total frames: 50"); });
            task.execute();
            CHECK_CASE_EQUAL(test.name, 50, task.getProgress());
            CHECK_CASE(test.name, log.contains("Clip created. Total frames: 50"));
            CHECK_CASE_EQUAL(test.name, 1, watch.finalFrames);
            CHECK_CASE(test.name, watch.wholeAtFinalFrame);
            std::string const probed = probe(clip);
            CHECK_CASE(test.name,
                       probed.find("codec_name=mpeg4|codec_type=video|width=640|height=360") != std::string::npos);
            CHECK_CASE(test.name, probed.find("nb_read_frames=50") != std::string::npos);
            CHECK_CASE(test.name, probed.find("duration=2.0") != std::string::npos);
            CHECK_CASE_EQUAL(test.name, "", run("ffmpeg -v error -i '" + clip.string() + "' -f null -"));
            if (probed.find("nb_read_frames=50") == std::string::npos)
                std::printf("ffprobe: %s\n", probed.c_str());
        }
    }

    // A clip that cannot be written whole (here a file size limit stands for a full disk) is
    // reported as failed, never as created, and leaves no file behind.
    TEST_FIXTURE(ClipServices, AClipThatCannotBeWrittenFailsAndLeavesNoFile)
    {
        source.record({3, 0}, jpegFrames(0, 2'000, 90));
        std::filesystem::path const clip = output.file("full.mp4");
        MultiClipTask task(cameras({{3, 0}}), at(0), at(2'000), false, std::nullopt);
        REQUIRE CHECK(task.init(dvrCodec::MPEG4, dvrCodec::MP4, wxString::FromUTF8(clip.string()),
                                MultiClipTask::Size(640, 360), 100, false, 25));
        dvr::testing::LogCapture log;
        {
            dvr::testing::FileSizeLimit const full(4096);
            task.execute();
        }
        CHECK(log.contains("Clip creation failed"));
        CHECK(!log.contains("Clip created"));
        CHECK(!std::filesystem::exists(clip));
    }

    // With audio: the camera's recorded mu-law audio becomes the clip's one audio stream beside its
    // video.
    TEST_FIXTURE(ClipServices, RecordedAudioBecomesTheClipsAudioStream)
    {
        dvrCameraID const camera(3, 0);
        source.record(camera, jpegFrames(0, 2'000, 90));
        std::vector<backup_fixture::Frame> audio;
        for (std::int64_t ms = 0; ms < 2'000; ms += 100)
            audio.push_back({ms, true, false, std::string(800, '\x55'), "MLAW", 8000, 8});
        source.record(camera.createIdOfType(dvr::MediaType::AUDIO, 0), audio);

        std::filesystem::path const clip = output.file("audio.mp4");
        MultiClipTask task(cameras({camera}), at(0), at(2'000), true, std::nullopt);
        REQUIRE CHECK(task.getAudioStreams().has_value());
        CHECK((std::map<int, int>{{0, 0}}) == task.getAudioStreams()->at(camera));
        REQUIRE CHECK(task.init(dvrCodec::MPEG4, dvrCodec::MP4, wxString::FromUTF8(clip.string()),
                                MultiClipTask::Size(320, 240), 80, true, 25));
        dvr::testing::LogCapture log;
        task.execute();
        CHECK_EQUAL(50, task.getProgress());
        std::string const streams =
            run("ffprobe -v error -show_entries stream=codec_type -of csv=p=0 '" + clip.string() + "'");
        CHECK_EQUAL("video\naudio\n", streams);
        double const audioSeconds = std::atof(run("ffprobe -v error -select_streams a -show_entries stream=duration "
                                                  "-of csv=p=0 '" +
                                                  clip.string() + "'")
                                                  .c_str());
        CHECK(audioSeconds > 1.5);
        CHECK_EQUAL("", run("ffmpeg -v error -i '" + clip.string() + "' -f null -"));
    }

    // Runs that leave no file: a task destroyed unrun, a plan without recordings, an aborted run; and
    // a file name that would read as another protocol is written as a plain file.
    TEST_FIXTURE(ClipServices, RunsWithoutAClipLeaveNoFile)
    {
        source.record({3, 0}, jpegFrames(0, 1'000, 90));
        std::filesystem::path const unrun = output.file("unrun.mp4");
        {
            MultiClipTask task(cameras({{3, 0}}), at(0), at(1'000), false, std::nullopt);
            REQUIRE CHECK(task.init(dvrCodec::MPEG4, dvrCodec::MP4, wxString::FromUTF8(unrun.string()),
                                    MultiClipTask::Size(320, 240), 80, false, 25));
            CHECK(std::filesystem::exists(unrun));
        }
        CHECK(!std::filesystem::exists(unrun));

        std::filesystem::path const empty = output.file("empty.mp4");
        {
            MultiClipTask task(cameras({{3, 0}}), at(10'000), at(11'000), false, std::nullopt);
            CHECK_EQUAL(0, task.getProgressMax());
            REQUIRE CHECK(task.init(dvrCodec::MPEG4, dvrCodec::MP4, wxString::FromUTF8(empty.string()),
                                    MultiClipTask::Size(320, 240), 80, false, 25));
            dvr::testing::LogCapture log;
            task.execute();
        }
        CHECK(!std::filesystem::exists(empty));

        std::filesystem::path const aborted = output.file("aborted.mp4");
        {
            MultiClipTask task(cameras({{3, 0}}), at(0), at(1'000), false, std::nullopt);
            REQUIRE CHECK(task.init(dvrCodec::MPEG4, dvrCodec::MP4, wxString::FromUTF8(aborted.string()),
                                    MultiClipTask::Size(320, 240), 80, false, 25));
            task.abort();
            dvr::testing::LogCapture log;
            task.execute();
            CHECK(log.contains("Clip creation aborted at 0 / 25 frames"));
        }
        CHECK(!std::filesystem::exists(aborted));

        // "pipe:" names a file in the current folder here, never the process's output.
        std::filesystem::path const previous = std::filesystem::current_path();
        std::filesystem::current_path(output.path());
        {
            MultiClipTask task(cameras({{3, 0}}), at(0), at(1'000), false, std::nullopt);
            REQUIRE CHECK(
                task.init(dvrCodec::MPEG4, dvrCodec::MP4, wxT("pipe:1"), MultiClipTask::Size(320, 240), 80, false, 25));
            dvr::testing::LogCapture log;
            task.execute();
        }
        std::filesystem::current_path(previous);
        CHECK(std::filesystem::file_size(output.file("pipe:1")) > 0u);

        // A codec without an encoder.
        MultiClipTask task(cameras({{3, 0}}), at(0), at(1'000), false, std::nullopt);
        CHECK(!task.init(dvrCodec::MP44, dvrCodec::MP4, wxString::FromUTF8(output.file("x.mp4").string()),
                         MultiClipTask::Size(320, 240), 80, false, 25));
        CHECK(!task.isInitialized());
        CHECK(task.getErrorText() == wxT("Failed to open codec."));
    }

    // The wait for a moment ends when every camera has it, at once on an abort, and after its bound
    // when a camera keeps buffering (recordings that never load).
    TEST_FIXTURE(ClipServices, TheWaitForTheCamerasEndsOnAbortAndAfterItsBound)
    {
        struct Stopper final : dvrAbortChecker {
            bool checkForAbort() override { return stop.load(); }
            std::atomic<bool> stop{false};
        } stopper;
        dvrSharedObject<StuckCamera> const camera(new StuckCamera);
        dvrView view;
        view.setPlaybackState(0);
        view.addCamera(camera);
        dvrTime const moment = at(1'000);
        camera->seekTo(moment);

        camera->processed.store(true);
        CHECK(MultiClipTask::waitForCameras(view, moment, stopper));

        camera->processed.store(false);
        stopper.stop.store(true);
        CHECK(!MultiClipTask::waitForCameras(view, moment, stopper));

        stopper.stop.store(false);
        dvr::ManualSteadyClock clock;
        std::atomic<bool> done{false};
        std::atomic<bool> ready{true};
        std::thread waiter([&] {
            ready.store(MultiClipTask::waitForCameras(view, moment, stopper));
            done.store(true);
        });
        CHECK(eventually("the wait's end", [&] {
            clock.advance(std::chrono::seconds(1));
            return done.load();
        }));
        waiter.join();
        CHECK(!ready.load());
    }

    // A time lapse spreads its frames over the recordings so that the clip lasts about the length
    // asked for: 20 s of recordings in 2 s at 25 frames per second is a frame every 400 ms.
    TEST_FIXTURE(ClipServices, ATimeLapseSpreadsItsFramesOverTheRecordings)
    {
        source.record({3, 0}, jpegFrames(0, 20'000, 90));
        MultiClipTask task(cameras({{3, 0}}), at(0), at(20'000), false, 2);
        CHECK_EQUAL(50, task.getProgressMax());
        REQUIRE CHECK_EQUAL(1u, task.getGroups().size());
        auto const& timestamps = task.getGroups().front()->timestamps;
        REQUIRE CHECK(timestamps.size() >= 2u);
        CHECK(task.getStartTime() == at(0));
        CHECK_EQUAL(400, ((*std::next(timestamps.begin()))->time - timestamps.front()->time).toMilliSeconds());
        CHECK(task.usesSingleCamera());
        // With audio asked for there is no time lapse.
        MultiClipTask withAudio(cameras({{3, 0}}), at(0), at(20'000), true, 2);
        CHECK_EQUAL(500, withAudio.getProgressMax());
    }

    // A camera the login may not see is not planned; without the right to recordings nothing is.
    TEST_FIXTURE(ClipServices, OnlyCamerasTheLoginMaySeeArePlanned)
    {
        source.record({3, 0}, jpegFrames(0, 1'000, 90));
        source.record({4, 0}, jpegFrames(0, 1'000, 150));
        rights.hidden = {dvrCameraID(4, 0).toInt64()};
        MultiClipTask visible(cameras({{3, 0}, {4, 0}}), at(0), at(1'000), false, std::nullopt);
        REQUIRE CHECK_EQUAL(1u, visible.getGroups().size());
        CHECK_EQUAL(1u, visible.getGroups().front()->cameras.size());
        CHECK_EQUAL(1u, visible.getGridSize());
        rights.held.clear();
        MultiClipTask none(cameras({{3, 0}}), at(0), at(1'000), false, std::nullopt);
        CHECK_EQUAL(0, none.getProgressMax());
        CHECK_EQUAL(0u, none.getGridSize());
    }
    // A backup and a clip each leave their user-log entry: the logged-in user, the action from the
    // desktop, and their camera with the first and the last second of what they took.
    TEST_FIXTURE(ClipServices, BackupsAndClipsWriteTheirUserLogEntries)
    {
        // The recorder's camera of device 3, input 0: the one the recordings are of.
        class RecordedCamera final : public camera_fixture::PlainCamera {
        public:
            RecordedCamera() : dvrObject(nullptr) {}
            int getDeviceID() const override { return 3; }
        };
        dvrCameraID const id(3, 0);
        source.record(id, jpegFrames(0, 2'000, 90));
        user_log_fixture::LogEnvironment log;
        log.createLog();
        // The clip's playback reads as in the other tests: every database right, no global settings.
        database_fixture::DatabaseRightsFake const everyRight{[](dvr::UString const&) { return true; }};
        dvr::Installed<dvr::GlobalState, RunningState> const noGlobals;
        dvrSharedObject<dvrUser> const anna = log.userManager->addUser(US("anna"), US("pw"), boost::none);
        REQUIRE CHECK(anna);
        dvrUser::setLoggedIn(dvr::LoginState::current(), anna);
        auto* const recorded = new RecordedCamera;
        recorded->selectChannel(0);
        dvrSharedObject<dvrObject> const camera(static_cast<dvrObject*>(recorded));
        devices.listed = {camera};
        log.cameras = {camera};

        dvrRecordSearch search;
        search.begin = at(0);
        search.end = at(2'000);
        search.getCameras()[id] = dvrRecordSearch::SearchArea();
        dvrBackupTask backup(search, {id}, source.source(), dvr::UString::fromUTF8(output.file("backup").string()), 0);
        backup.execute();
        CHECK(!backup.hasFailed());
        log.drain();
        MultiClipTask clip(cameras({id}), at(0), at(2'000), false, std::nullopt);
        REQUIRE CHECK(clip.init(dvrCodec::MPEG4, dvrCodec::MP4, wxString::FromUTF8(output.file("logged.mp4").string()),
                                MultiClipTask::Size(320, 240), 80, false, 25));
        clip.execute();
        CHECK_EQUAL(50, clip.getProgress());
        log.drain();
        dvr::LoginState::current() = dvr::LoginState();

        auto const entries =
            log.rows("SELECT u.action, u.actionsource, o.name, t.extradata1, t.extradata2 FROM UserLog u "
                     "JOIN Object o ON o.id = u.user JOIN UserLogTarget t ON t.logentry = u.id "
                     "ORDER BY u.id");
        REQUIRE CHECK_EQUAL(2u, entries.size());
        CHECK_EQUAL("10", entries[0].get(US("action"))); // created a backup
        CHECK_EQUAL("9", entries[1].get(US("action")));  // created a video clip
        for (dvrDBRow const& entry : entries) {
            CHECK_EQUAL("1", entry.get(US("actionsource")));
            CHECK_EQUAL(anna->getName(), entry.get(US("name")));
            CHECK_EQUAL(dvr::UString::fromUTF8(std::to_string(backup_fixture::kStart)), entry.get(US("extradata1")));
        }
        CHECK_EQUAL(dvr::UString::fromUTF8(std::to_string(backup_fixture::kStart + 2)),
                    entries[0].get(US("extradata2")));
    }
}
