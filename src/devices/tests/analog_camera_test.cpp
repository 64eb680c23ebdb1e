// Tests of the capture-board camera: the formats, resolutions and frame rate it chooses from its
// board's offers, the quality of older compression values, and its encoded pictures in a real
// recording store.
#include "devices/analog_camera.h"
#include "devices/analog_video_capturing_device.h"
#include "devices/tests/camera_fixture.h"

#include "objects/setting_set.h"
#include "store/file_system.h"
#include "store/running_store.h"
#include "store/tests/index_fixture.h"
#include "testing/assert_capture.h"
#include "testing/case_check.h"
#include "users/global_state.h"

#include <UnitTest++/UnitTestPP.h>
#include <memory>

#include <string>
#include <vector>

namespace {

using dvr::US;

// A PAL board of four inputs that notes the resolutions it is told.
class NotingBoard : public dvr::AnalogVideoCapturingDevice {
public:
    NotingBoard() : dvrObject(nullptr), dvr::AnalogVideoCapturingDevice(nullptr) {}
    ~NotingBoard() override { deinit(); }
    dvr::UString getType() const override { return US("notingboard"); }
    int numCameraInputs() const override { return 4; }
    int getInputSignalStatus(int input) const override { return input == 1 ? 7 : 0; }
    void setCameraResolution(unsigned input, int resolution) override
    {
        calls.push_back("resolution " + std::to_string(input) + " " + std::to_string(resolution));
    }
    std::vector<std::string> calls;
};

// Offers YUY2 and RGB24 in four sizes; its capture source paints a picture that changes per frame.
class BoardCamera : public dvr::AnalogCamera {
public:
    explicit BoardCamera(dvrDevice* board) : dvrObject(nullptr), dvr::AnalogCamera(nullptr, board)
    {
        initFormats();
        initResolutions();
    }
    ~BoardCamera() override { deinit(); }
    dvr::UString getType() const override { return US("boardcamera"); }

    void initFormats() override
    {
        dvr::AnalogCamera::initFormats();
        formats = {dvr::PixelFormat::YUY2, dvr::PixelFormat::RGB24};
    }
    void initResolutions() override
    {
        dvr::AnalogCamera::initResolutions();
        resolutions = {{0, {{176, 144}, US("QCIF")}},
                       {1, {{352, 288}, US("CIF")}},
                       {2, {{704, 288}, US("2CIF")}},
                       {3, {{704, 576}, US("4CIF")}}};
    }
    int captureImage() override
    {
        dvrImage picture(176, 144, dvr::PixelFormat::YUV420P, std::nullopt, 1);
        // A fresh picture's pixels are undefined; this source fills every plane: grey, with a diagonal
        // pattern that moves by a pixel per frame (a new scene would make the encoder start with a
        // keyframe of its own).
        for (unsigned plane = 0; plane < 3; ++plane) {
            auto* const pixels = const_cast<std::uint8_t*>(picture.getPlane(plane));
            int const stride = picture.getLinesize(plane);
            for (int y = 0; y < picture.getPlaneHeight(plane); ++y)
                for (int x = 0; x < stride; ++x)
                    pixels[y * stride + x] =
                        plane == 0 ? static_cast<std::uint8_t>(((x + y + frames) / 8 % 2) * 120 + 60) : 128;
        }
        ++frames;
        setImage(picture);
        return 0;
    }
    using dvr::AnalogCamera::initCaptureSettings;
    int frames = 0;
};

// Start-up is over.
class StartedGlobals : public dvr::GlobalState {
public:
    dvrSettingSet* globalSettings() override { return &settings; }
    bool isInitializing() override { return false; }
    dvrSettingSet settings;
};

struct BoardFixture : camera_fixture::Services {
    objects_fixture::MainLoopFake mainLoop;
    dvr::Installed<dvr::GlobalState, StartedGlobals> globals;
    NotingBoard board;
    BoardCamera camera{&board};
    dvrSettingSet& settings = *camera.getSettingSet();
};

using camera_fixture::setLine;

} // namespace

SUITE(AnalogCamera)
{
    TEST_FIXTURE(BoardFixture, ChannelsFormatsAndResolutionsComeFromTheBoardsOffers)
    {
        BoardCamera other{&board};
        CHECK(!camera.selectChannel(4));
        CHECK(other.selectChannel(2));
        CHECK(!camera.selectChannel(2));
        CHECK_EQUAL(-1, camera.getChannel());
        CHECK_EQUAL(0, camera.getInputSignalStatus());

        // Without a channel a resolution is only stored, clamped into the list.
        {
            dvr::testing::ExpectAsserts asserts;
            camera.setResolution(7);
            CHECK_EQUAL(3, settings.getI(US("resolution")));
            camera.setResolution(-2);
            CHECK_EQUAL(0, settings.getI(US("resolution")));
            CHECK_EQUAL(2u, asserts.count());
        }
        CHECK(board.calls.empty());

        REQUIRE CHECK(camera.selectChannel(1));
        CHECK_EQUAL(7, camera.getInputSignalStatus());
        CHECK_EQUAL(25, camera.getMaxFramerate());
        camera.setResolution(2);
        CHECK(std::vector<std::string>{"resolution 1 2"} == board.calls);
        CHECK_EQUAL(2, settings.getI(US("resolution")));

        // A format the camera does not offer reaches the board but is not taken.
        CHECK(camera.setFormat(dvr::PixelFormat::RGB24));
        CHECK(camera.setFormat(dvr::PixelFormat::GRAY8));
        CHECK(dvr::PixelFormat::RGB24 == camera.getPixelFormat());
        CHECK_EQUAL(static_cast<int>(dvr::PixelFormat::RGB24), settings.getI(US("format")));
        CHECK(dvr::PixelFormat::GRAY8 == board.getCameraFormat(1));

        // The capture set-up reads "format" as a position among the offers (the first means none),
        // then the codec, the resolution and the rate.
        struct Case {
            int format;
            int codec;
            int framerate;
            dvr::PixelFormat boardFormat;
            dvrCodec::Type encoder;
        } const cases[] = {
            {1, 1, 12, dvr::PixelFormat::RGB24, dvrCodec::MJPG},
            {0, 0, 5, dvr::PixelFormat::PIXFMT_NONE, dvrCodec::MPEG4},
            {9, 3, 25, dvr::PixelFormat::PIXFMT_NONE, dvrCodec::MPEG4},
        };
        for (Case const& c : cases) {
            std::string const name = "format " + std::to_string(c.format) + " codec " + std::to_string(c.codec);
            settings.setIn(US("format"), c.format);
            settings.setIn(US("codec"), c.codec);
            settings.setIn(US("framerate"), c.framerate);
            board.calls.clear();
            camera.initCaptureSettings();
            CHECK_CASE(name, c.boardFormat == board.getCameraFormat(1));
            CHECK_CASE(name, c.encoder == camera.getEncoderType());
            CHECK_CASE_EQUAL(name, 50, camera.getEncoderQuality());
            CHECK_CASE(name, std::vector<std::string>{"resolution 1 2"} == board.calls);
            CHECK_CASE_EQUAL(name, static_cast<unsigned>(c.framerate), board.getCameraFrames(1));
        }

        // Only integer lines of "framerate" reach the board.
        setLine(camera, "framerate", "int", "8");
        setLine(camera, "framerate", "string", "3");
        CHECK_EQUAL(8u, board.getCameraFrames(1));
    }

    TEST_FIXTURE(BoardFixture, CompressionValuesOfOlderSettingsBecomeQualities)
    {
        struct Case {
            int compress;
            int quality;
        } const cases[] = {{-30, 0},  {-100, 0}, {-10, 15},   {0, 24},           {10, 30},        {50, 45},
                           {100, 55}, {500, 86}, {1000, 100}, {2147483647, 100}, {-2147483647, 0}};
        for (Case const& c : cases) {
            std::string const value = std::to_string(c.compress);
            setLine(camera, "compress", "int", value);
            CHECK_CASE_EQUAL(value, c.quality, settings.getI(US("quality")));
        }
        // The encoder follows "quality".
        camera.setEncoder(dvrCodec::UNKNOWN_CODEC, dvrCodec::ENCODER, -1);
        setLine(camera, "quality", "int", "70");
        CHECK_EQUAL(70, camera.getEncoderQuality());
    }

    // MJPEG frames are all keyframes; MPEG-4 frames after the first keyframe are predicted. Each
    // pushed frame carries the camera's board and channel, its codec and a rising time.
    TEST_FIXTURE(BoardFixture, EncodedPicturesReachTheStoreQueue)
    {
        REQUIRE CHECK(camera.selectChannel(3));
        CHECK(camera.init());

        camera.captureImage();
        {
            dvr::RunningStoreScope const none(nullptr);
            camera.setEncoder(dvrCodec::MJPG, dvrCodec::ENCODER, -1);
            CHECK_EQUAL(0, camera.queueRecord());
        }

        store_fixture::IndexFolder index;
        auto const storeOwner = index.smallStore();
        dvrFileSystem& store = *storeOwner;
        dvr::RunningStoreScope const scope(&store);

        // No picture: encoded perhaps, but nothing pushed.
        camera.setImage(dvrImage());
        CHECK_EQUAL(0, camera.queueRecord());

        struct Step {
            dvrCodec::Type codec;
            int keyframeDistance;
            std::vector<bool> keyframes;
        } const steps[] = {
            {dvrCodec::MJPG, -1, {true, true, true}},
            {dvrCodec::MPEG4, 10, {true, false, false}},
        };
        std::vector<bool> expected;
        for (Step const& step : steps) {
            REQUIRE CHECK(camera.setEncoder(step.codec, dvrCodec::ENCODER, step.keyframeDistance));
            CHECK(camera.keyframeExpected());
            for (std::size_t i = 0; i < step.keyframes.size(); ++i) {
                camera.captureImage();
                clock.set(dvrTime::convertMillis(clock.get().toMilliSeconds() + 40));
                CHECK_EQUAL(1, camera.queueRecord());
                expected.push_back(step.keyframes[i]);
            }
        }
        store.stopFileWrite();

        std::vector<dvrDBRow> const rows =
            index.rows("SELECT flags, codec, camera, time_ms, bytes FROM Datum ORDER BY id");
        REQUIRE CHECK_EQUAL(expected.size(), rows.size());
        std::int64_t previous = 0;
        std::string const cameraId = std::to_string((std::int64_t{board.getID()} << 32) + 3);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            std::string const name = "row " + std::to_string(i);
            CHECK_CASE_EQUAL(name, i < 3 ? "MJPG" : "MPG4", rows[i].get(US("codec")).getUTF8());
            CHECK_CASE_EQUAL(name, cameraId, rows[i].get(US("camera")).getUTF8());
            CHECK_CASE(name, std::stoll(rows[i].get(US("bytes")).getUTF8()) > 0);
            CHECK_CASE_EQUAL(name, expected[i],
                             (std::stoll(rows[i].get(US("flags")).getUTF8()) & dvrImageHeader::KEY) != 0);
            std::int64_t const time = std::stoll(rows[i].get(US("time_ms")).getUTF8());
            CHECK_CASE(name, time > previous);
            previous = time;
        }
    }

    // A frame the store refuses is not reported as recorded, and the predicted frames that depend on
    // it are not pushed until the next keyframe; that one and its group are recorded again.
    TEST_FIXTURE(BoardFixture, RefusedFramesAreNotRecordedAndTheirGroupIsDropped)
    {
        REQUIRE CHECK(camera.selectChannel(1));
        CHECK(camera.init());
        // The test encodes every frame itself: no capture thread may record frames meanwhile.
        dvr::RequestHandle const noCapture = camera.requestCaptureStop();
        CHECK(!camera.isCapturing());
        store_fixture::IndexFolder index;
        auto const storeOwner = index.smallStore();
        dvrFileSystem& store = *storeOwner;
        dvrFileSystem refusing; // every push is refused
        camera.captureImage();  // the encoder opens for the size of the camera's picture
        REQUIRE CHECK(camera.setEncoder(dvrCodec::MPEG4, dvrCodec::ENCODER, 3));
        struct Step {
            dvrFileSystem* store;
            int answer;
        } const steps[] = {
            {&refusing, 0}, // keyframe
            {&store, 0},    // predicted: its keyframe is missing
            {&store, 0},    // predicted
            {&store, 1},    // keyframe
            {&store, 1},    // predicted
        };
        for (std::size_t i = 0; i < std::size(steps); ++i) {
            dvr::RunningStoreScope const scope(steps[i].store);
            camera.captureImage();
            clock.set(dvrTime::convertMillis(clock.get().toMilliSeconds() + 40));
            CHECK_CASE_EQUAL("frame " + std::to_string(i), steps[i].answer, camera.queueRecord());
        }
        store.stopFileWrite();
        std::vector<dvrDBRow> const rows = index.rows("SELECT flags FROM Datum ORDER BY id");
        REQUIRE CHECK_EQUAL(2u, rows.size());
        CHECK((std::stoll(rows[0].get(US("flags")).getUTF8()) & dvrImageHeader::KEY) != 0);
        CHECK((std::stoll(rows[1].get(US("flags")).getUTF8()) & dvrImageHeader::KEY) == 0);
    }
}
