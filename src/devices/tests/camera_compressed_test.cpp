// Tests of the compressed-stream camera: one decoder per codec and frame size, renewed on a size
// change and on "directdecoding", decoding only keyframes while nobody focuses, the deblocking filter
// left out only for pictures that serve motion detection alone, received frames in
// the camera's ring, and the record step into a real recording store, refused pushes included.
#include "devices/camera_compressed_recorder.h"
#include "devices/camera_thread.h"
#include "devices/tests/camera_fixture.h"

#include "codecs/tests/codec_fixture.h"
#include "objects/setting_set.h"
#include "runtime/dynamic_buffer.h"
#include "store/file_system.h"
#include "store/running_store.h"
#include "store/tests/index_fixture.h"
#include "testing/assert_capture.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "tools/clock.h"
#include "users/global_state.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using dvr::US;

// Global settings with "directdecoding" and one other setting; not initialising.
class DecodingGlobals : public dvr::GlobalState {
public:
    DecodingGlobals()
    {
        settings.addHidden(US("directdecoding"), DVR_VALUE_INT, DVR_SETTING_NOSAVE);
        settings.addHidden(US("othersetting"), DVR_VALUE_INT, DVR_SETTING_NOSAVE);
    }
    dvrSettingSet* globalSettings() override { return &settings; }
    bool isInitializing() override { return false; }
    dvrSettingSet settings;
};

// Tests drive its capture steps themselves: it runs no capture thread.
class RecorderCamera : public dvrCamera_compressed_recorder {
public:
    RecorderCamera() : dvrObject(nullptr), dvrCamera_compressed_recorder(nullptr, nullptr) {}
    ~RecorderCamera() override { deinit(); }
    dvr::UString getType() const override { return US("recordercamera"); }
    std::unique_ptr<dvrCameraThread> createCaptureThread() override { return nullptr; }
};

// A camera that reports motion itself, at the level the test sets.
class SelfDetectingCamera : public RecorderCamera {
public:
    SelfDetectingCamera() : dvrObject(nullptr) {}
    bool hasExternalMotionDetection() const override { return true; }
    int externalMotionDetect() override { return level; }
    int level = 0;
};

// Captures on its own capture thread, woken by the test's producer.
class ThreadedRecorderCamera : public dvrCamera_compressed_recorder {
public:
    ThreadedRecorderCamera() : dvrObject(nullptr), dvrCamera_compressed_recorder(nullptr, nullptr) {}
    ~ThreadedRecorderCamera() override { deinit(); }
    dvr::UString getType() const override { return US("threadedrecorder"); }
};

// The remote-recorder and playback cameras are plain compressed cameras.
class PlainCompressedCamera : public dvrCamera_compressed {
public:
    PlainCompressedCamera() : dvrObject(nullptr), dvrCamera_compressed(nullptr, nullptr) {}
    ~PlainCompressedCamera() override { deinit(); }
    dvr::UString getType() const override { return US("plaincompressed"); }
};

struct CompressedFixture {
    CompressedFixture() { camera.init(); }

    camera_fixture::Services services;
    objects_fixture::MainLoopFake mainLoop;
    dvr::Installed<dvr::GlobalState, DecodingGlobals> globals;
    // On the heap: the thread sanitizer forgets the locks of freed memory, but not of a stack frame
    // that the next test's fixture reuses, where it would take one test's locks for another's.
    std::unique_ptr<RecorderCamera> const owned = std::make_unique<RecorderCamera>();
    RecorderCamera& camera = *owned;
};

// Whether the camera's decoder for the codec and size decodes the frame; the decoder is made first
// when there is none for them.
bool decodes(dvrCamera_compressed& camera, dvrCodec::Type type, unsigned width, unsigned height,
             std::vector<unsigned char> const& frame)
{
    dvrMutexLocker locker;
    dvrCodec* const decoder = camera.initDecoderIfNecessary(type, width, height, &locker);
    dvrImage picture;
    return decoder != nullptr &&
           decoder->decode(frame.data(), unsigned(frame.size()), picture, std::nullopt, nullptr, nullptr) &&
           picture.getWidth() == width;
}

dvrCompressedFrame frameOf(std::vector<unsigned char> const& payload, dvrCompressedFrame::Type type,
                           dvrTime time = dvrTime(1'700'000'000))
{
    dvrCompressedFrame frame;
    frame.type = type;
    frame.codec = dvrCodec::H264;
    frame.width = 160;
    frame.height = 120;
    frame.size = static_cast<std::uint32_t>(payload.size());
    frame.data = payload.data();
    frame.timestamp = time;
    return frame;
}

// A dark 352 x 288 picture, with one bright 8 x 8 cell when bright is set.
dvrImage darkPicture(bool bright)
{
    dvrImage picture(352, 288, dvr::YUV420P, std::nullopt, 16);
    for (unsigned plane = 0; plane < 3; ++plane)
        std::memset(const_cast<std::uint8_t*>(picture.getPlane(plane)), plane == 0 ? 16 : 128,
                    static_cast<std::size_t>(picture.getLinesize(plane)) * picture.getPlaneHeight(plane));
    auto* const pixels = const_cast<std::uint8_t*>(picture.getPlane(0));
    for (unsigned y = 80; bright && y < 88; ++y)
        std::memset(pixels + y * static_cast<unsigned>(picture.getLinesize(0)) + 160, 235, 8);
    return picture;
}

bool addFrame(dvrCamera_compressed_recorder& camera, dvrCompressedFrame const& frame)
{
    return camera.bufferAdd(&frame);
}

// A recording store of its own in a temporary index folder, installed while it lives.
struct TestStore {
    // The index rows of the written frames, in order, once everything queued was written.
    std::vector<dvrDBRow> rows()
    {
        store.stopFileWrite();
        return index.rows("SELECT flags, codec, camera, time_ms, bytes FROM Datum ORDER BY id");
    }

    store_fixture::IndexFolder index;
    std::unique_ptr<dvrFileSystem> const storeOwner = index.smallStore();
    dvrFileSystem& store = *storeOwner;
    dvr::RunningStoreScope scope{&store};
};

} // namespace

SUITE(CompressedCamera)
{
    // A decoder that keeps its state decodes a predicted frame after its keyframe; a new one cannot.
    TEST_FIXTURE(CompressedFixture, DecoderIsKeptPerCodecAndSizeAndRenewedOnChange)
    {
        std::vector<std::vector<unsigned char>> const small =
            codec_test::encodeFrames("libx264", "yuv420p", 160, 120, 3);
        std::vector<std::vector<unsigned char>> const large =
            codec_test::encodeFrames("libx264", "yuv420p", 176, 144, 2);
        REQUIRE CHECK(small.size() == 3 && large.size() == 2);
        CHECK(camera.getStatusText().getUTF8().find("H264") == std::string::npos);

        CHECK(decodes(camera, dvrCodec::H264, 160, 120, small[0]));
        CHECK(decodes(camera, dvrCodec::H264, 160, 120, small[1]));
        CHECK(camera.getStatusText().getUTF8().find(", H264") != std::string::npos);

        struct Step {
            char const* name;
            void (*change)(CompressedFixture&);
            bool renewed;
        } const steps[] = {
            {"other global setting", [](CompressedFixture& f) { f.globals.settings.setIn(US("othersetting"), 1); },
             false},
            {"direct decoding", [](CompressedFixture& f) { f.globals.settings.setIn(US("directdecoding"), 1); }, true},
            {"reset asked", [](CompressedFixture& f) { f.camera.resetDecoder(); }, true},
            {"deinit", [](CompressedFixture& f) { f.camera.deinitDecoder(); }, true},
        };
        for (Step const& step : steps) {
            CHECK_CASE(step.name, decodes(camera, dvrCodec::H264, 160, 120, small[0]));
            step.change(*this);
            CHECK_CASE(step.name, decodes(camera, dvrCodec::H264, 160, 120, small[2]) != step.renewed);
        }

        // Another size replaces the decoder; back to the first size replaces it again.
        CHECK(decodes(camera, dvrCodec::H264, 160, 120, small[0]));
        CHECK(decodes(camera, dvrCodec::H264, 176, 144, large[0]));
        CHECK(decodes(camera, dvrCodec::H264, 176, 144, large[1]));
        CHECK(!decodes(camera, dvrCodec::H264, 160, 120, small[1]));

        // A codec without a decoder leaves the camera without one.
        dvrMutexLocker locker;
        CHECK(camera.initDecoderIfNecessary(dvrCodec::MP44, 160, 120, &locker) == nullptr);
        locker.unlock();
        CHECK(camera.getStatusText().getUTF8().find("H264") == std::string::npos);
    }

    TEST_FIXTURE(CompressedFixture, FocusRequestsDecodeEveryFrame)
    {
        camera.getSettingSet()->setIn(US("skippframes"), 2);
        {
            dvr::RequestHandle const focus = camera.viewers().requestFocus();
            CHECK_EQUAL(0, camera.skipPFrames());
        }
        CHECK_EQUAL(2, camera.skipPFrames());

        PlainCompressedCamera plain;
        CHECK((plain.getSettingSet()->getFlags(US("skippframes")) & DVR_SETTING_HIDDEN) != 0);
        CHECK((camera.getSettingSet()->getFlags(US("skippframes")) & DVR_SETTING_HIDDEN) == 0);
        CHECK((camera.getSettingSet()->getFlags(US("skippframes")) & DVR_SETTING_ADVANCED) != 0);
        CHECK_EQUAL(1, camera.getSettingSet()->getI(US("streaming")));
    }

    // A keyframe moves the record position onto itself only while every frame is decoded.
    TEST_FIXTURE(CompressedFixture, ReceivedFramesEnterTheRing)
    {
        std::vector<unsigned char> const payload(300, 1);
        for (int skip : {0, 1}) {
            camera.getSettingSet()->setIn(US("skippframes"), skip);
            camera.frameRing().clear();
            for (auto type : {dvrCompressedFrame::PFRAME, dvrCompressedFrame::PFRAME, dvrCompressedFrame::IFRAME})
                CHECK(addFrame(camera, frameOf(payload, type)));
            CHECK_EQUAL(3u, camera.frameRing().size());
            CHECK_EQUAL(skip == 0 ? 2u : 0u, camera.frameRing().recordIndex());
        }
        CHECK_EQUAL(300, camera.getStatus().frameSize.get());

        dvrCompressedFrame missing = frameOf(payload, dvrCompressedFrame::IFRAME);
        missing.data = nullptr;
        std::vector<unsigned char> const huge(dvrCompressedFrameBuffer::maxPayload + 1);
        CHECK(!addFrame(camera, missing));
        CHECK(!addFrame(camera, frameOf(huge, dvrCompressedFrame::IFRAME)));
        CHECK_EQUAL(3u, camera.frameRing().size());

        dvrDynamicBuffer<unsigned char> out;
        std::optional<dvrCompressedFrame> const live = camera.getLastBuffer(0, out);
        REQUIRE CHECK(live.has_value());
        CHECK(live->isKeyframe());
        CHECK_EQUAL(300u, out.getSize());
    }

    // A refused frame is not counted and the predicted frames after it are dropped; a store that
    // takes them gets every frame with its codec, keyframe flag, camera and rising time.
    TEST_FIXTURE(CompressedFixture, FramesReachTheStoreQueue)
    {
        std::vector<std::vector<unsigned char>> const frames =
            codec_test::encodeFrames("libx264", "yuv420p", 160, 120, 3);
        REQUIRE CHECK(frames.size() == 3);
        camera.selectChannel(2);
        auto const addAll = [&] {
            addFrame(camera, frameOf(frames[0], dvrCompressedFrame::IFRAME));
            addFrame(camera, frameOf(frames[1], dvrCompressedFrame::PFRAME));
            addFrame(camera, frameOf(frames[2], dvrCompressedFrame::PFRAME));
        };

        {
            dvr::RunningStoreScope const none(nullptr);
            addAll();
            CHECK_EQUAL(0, camera.queueRecord());
            CHECK_EQUAL(0u, camera.frameRing().recordIndex());
        }
        {
            dvrFileSystem refusing; // records nothing: every push is refused
            dvr::RunningStoreScope const scope(&refusing);
            CHECK_EQUAL(0, camera.queueRecord());
            CHECK_EQUAL(camera.frameRing().size(), std::size_t(camera.frameRing().recordIndex()));
        }

        store_fixture::IndexFolder index;
        auto const storeOwner = index.smallStore();
        dvrFileSystem& store = *storeOwner;
        dvr::RunningStoreScope const scope(&store);
        // Switching recording stops capture for the change, which empties the ring.
        camera.viewers().setRecordingAllowed(false);
        addAll();
        CHECK_EQUAL(0, camera.queueRecord());
        camera.viewers().setRecordingAllowed(true);
        addAll();
        std::uint32_t const position = camera.frameRing().recordIndex();
        camera.setPassive(true);
        CHECK_EQUAL(0, camera.queueRecord());
        CHECK_EQUAL(position, camera.frameRing().recordIndex());
        camera.setPassive(false);
        CHECK_EQUAL(3, camera.queueRecord());
        CHECK_EQUAL(0, camera.queueRecord());
        store.stopFileWrite();

        std::vector<dvrDBRow> const rows =
            index.rows("SELECT flags, codec, camera, time_ms, bytes FROM Datum ORDER BY id");
        REQUIRE CHECK_EQUAL(3u, rows.size());
        std::int64_t previous = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            std::string const name = "row " + std::to_string(i);
            CHECK_CASE_EQUAL(name, "H264", rows[i].get(US("codec")).getUTF8());
            CHECK_CASE_EQUAL(name, std::to_string((std::int64_t{-1} << 32) + 2), rows[i].get(US("camera")).getUTF8());
            CHECK_CASE_EQUAL(name, std::to_string(frames[i].size()), rows[i].get(US("bytes")).getUTF8());
            CHECK_CASE_EQUAL(name, i == 0, (std::stoll(rows[i].get(US("flags")).getUTF8()) & dvrImageHeader::KEY) != 0);
            std::int64_t const time = std::stoll(rows[i].get(US("time_ms")).getUTF8());
            CHECK_CASE(name, time > previous);
            previous = time;
        }
    }

    TEST_FIXTURE(CompressedFixture, CaptureStepDecodesOnlyWhileAPictureIsWanted)
    {
        std::vector<std::vector<unsigned char>> const frames =
            codec_test::encodeFrames("libx264", "yuv420p", 160, 120, 4);
        REQUIRE CHECK(frames.size() == 4);
        camera.viewers().setRecordingAllowed(false); // no motion detection wanted
        camera.getSettingSet()->setIn(US("skippframes"), 0);
        CHECK_EQUAL(2, camera.captureImage());

        // The predicted frames come without a kind, as some streams deliver them.
        addFrame(camera, frameOf(frames[0], dvrCompressedFrame::IFRAME));
        addFrame(camera, frameOf(frames[1], dvrCompressedFrame::UNKNOWN));
        addFrame(camera, frameOf(frames[2], dvrCompressedFrame::UNKNOWN));
        for (int round = 0; round < 2; ++round) {
            CHECK_EQUAL(1, camera.captureImage());
            CHECK(!camera.getImage().isOk());
        }

        dvr::RequestHandle const viewer = camera.viewers().requestResolution(160, 120);
        CHECK_EQUAL(0, camera.captureImage());
        REQUIRE CHECK(camera.getImage().isOk());
        CHECK_EQUAL(160u, camera.getImage().getWidth());
        std::vector<dvrCompressedFrame::Type> kinds;
        for (dvrCompressedFrameHandle const& frame : camera.frameRing().frames())
            kinds.push_back(frame->type);
        CHECK((kinds == std::vector<dvrCompressedFrame::Type>{dvrCompressedFrame::IFRAME, dvrCompressedFrame::PFRAME,
                                                              dvrCompressedFrame::PFRAME}));
        CHECK_EQUAL(2, camera.captureImage()); // nothing new

        // The next frame is decoded on its own: it needs its predecessors in the decoder.
        dvrImage const before = camera.getImage();
        addFrame(camera, frameOf(frames[3], dvrCompressedFrame::PFRAME));
        CHECK_EQUAL(0, camera.captureImage());
        CHECK(camera.getImage() != before);
    }

    // A picture serves motion detection alone, and may be decoded without the deblocking filter, only
    // while the camera detects motion itself and nobody may show the picture.
    TEST_FIXTURE(CompressedFixture, PicturesForMotionAloneFollowWhoWantsThem)
    {
        dvr::FixedClock clock{dvrTime(1'700'000'000)};
        SelfDetectingCamera selfDetecting;
        selfDetecting.init();
        CHECK(camera.pictureForMotionOnly()); // recording is allowed: the camera wants motion
        CHECK(!selfDetecting.pictureForMotionOnly());
        {
            dvr::RequestHandle const viewer = camera.viewers().requestResolution(800, 600);
            CHECK(!camera.pictureForMotionOnly());
        }
        CHECK(camera.pictureForMotionOnly());
        camera.setPassive(true);
        CHECK(!camera.pictureForMotionOnly());
        camera.setPassive(false);

        // A snapshot or a re-encoded stream asks for the picture to show: full quality for 2 s.
        camera.getPictureToShow();
        clock.advance(dvrTime::convertMillis(1999));
        CHECK(!camera.pictureForMotionOnly());
        clock.advance(dvrTime::convertMillis(1));
        CHECK(camera.pictureForMotionOnly());

        camera.viewers().setRecordingAllowed(false);
        CHECK(!camera.pictureForMotionOnly());
    }

    // Pictures decoded for motion alone are shown as a decoder in full quality makes them: from the
    // keyframe up to the picture's frame, decoded anew.
    TEST_FIXTURE(CompressedFixture, ThePictureToShowIsDecodedInFullQuality)
    {
        dvr::FixedClock clock{dvrTime(1'700'000'000)};
        std::vector<std::vector<unsigned char>> const frames =
            codec_test::encodeFrames("libx264", "yuv420p", 160, 120, 3);
        REQUIRE CHECK(frames.size() == 3);
        camera.getSettingSet()->setIn(US("skippframes"), 0);
        addFrame(camera, frameOf(frames[0], dvrCompressedFrame::IFRAME));
        addFrame(camera, frameOf(frames[1], dvrCompressedFrame::PFRAME));
        addFrame(camera, frameOf(frames[2], dvrCompressedFrame::PFRAME));
        REQUIRE CHECK(camera.pictureForMotionOnly());
        CHECK_EQUAL(0, camera.captureImage());
        REQUIRE CHECK(camera.getImage().isOk());

        std::unique_ptr<dvrCodec> const decoder = dvrCodec::create(dvrCodec::DECODER, dvrCodec::H264);
        REQUIRE CHECK(decoder != nullptr && decoder->init(160, 120));
        dvrImage full;
        for (std::vector<unsigned char> const& frame : frames)
            CHECK(decoder->decode(frame.data(), unsigned(frame.size()), full, std::nullopt, nullptr, nullptr));
        dvrImage const shown = camera.getPictureToShow();
        REQUIRE CHECK(shown.isOk());
        CHECK_EQUAL(0.0, codec_test::meanDifference(full, shown));
        CHECK(!camera.pictureForMotionOnly());

        // Decoded for a viewer, the picture is shown as it is.
        addFrame(camera, frameOf(frames[0], dvrCompressedFrame::IFRAME));
        CHECK_EQUAL(0, camera.captureImage());
        CHECK(camera.getPictureToShow() == camera.getImage());
    }

    TEST_FIXTURE(CompressedFixture, FramesOutsideTheLimitsAreNotHandled)
    {
        camera.getSettingSet()->setIn(US("skippframes"), 1); // valid predicted frames pass undecoded
        std::vector<unsigned char> const small(16, 0);
        std::vector<unsigned char> const largest(dvrCompressedFrameBuffer::maxPayload);
        std::vector<unsigned char> const tooLarge(dvrCompressedFrameBuffer::maxPayload + 1);
        struct Case {
            char const* name;
            std::uint32_t width;
            std::uint32_t height;
            std::vector<unsigned char> const* payload;
            std::uint32_t size;
            bool handled;
        } const cases[] = {
            {"16384 x 16384", 16384, 16384, &small, 1, true},
            {"16385 wide", 16385, 120, &small, 1, false},
            {"16385 high", 160, 16385, &small, 1, false},
            {"no bytes", 160, 120, &small, 0, false},
            {"10 MiB", 160, 120, &largest, dvrCompressedFrameBuffer::maxPayload, true},
            {"a byte more than 10 MiB", 160, 120, &tooLarge, dvrCompressedFrameBuffer::maxPayload + 1, false},
            {"no payload", 160, 120, nullptr, 1, false},
        };
        for (Case const& c : cases) {
            dvrCompressedFrame frame = frameOf(small, dvrCompressedFrame::PFRAME);
            frame.width = c.width;
            frame.height = c.height;
            frame.data = c.payload != nullptr ? c.payload->data() : nullptr;
            frame.size = c.size;
            bool decoded = true;
            CHECK_CASE_EQUAL(c.name, c.handled, camera.decodeAndQueueImage(&frame, false, &decoded));
            CHECK_CASE(c.name, !decoded);
        }

        dvrCompressedFrame none = frameOf(small, dvrCompressedFrame::PFRAME);
        none.codec = dvrCodec::UNKNOWN_CODEC;
        dvr::testing::ExpectAsserts const asserts;
        CHECK(!camera.decodeAndQueueImage(&none, false, nullptr));
        REQUIRE CHECK_EQUAL(1u, asserts.count());
        CHECK(asserts.asserts()[0].find("Invalid codec type!") != std::string::npos);
    }

    // While predicted frames pass undecoded, a camera that saw motion records them at once; a
    // passive or live-only camera records nothing, however much motion it sees, and neither does one
    // whose record rule keeps its motion from being recorded.
    TEST(SkippedFramesWithMotionRecordOnlyOnRecordingCameras)
    {
        std::vector<std::vector<unsigned char>> const frames =
            codec_test::encodeFrames("libx264", "yuv420p", 160, 120, 3);
        REQUIRE CHECK(frames.size() == 3);
        struct Case {
            char const* name;
            void (*prepare)(SelfDetectingCamera&);
            std::size_t recorded;
        } const cases[] = {
            {"recording camera", [](SelfDetectingCamera&) {}, 3},
            {"passive camera", [](SelfDetectingCamera& c) { c.setPassive(true); }, 0},
            {"live mode only", [](SelfDetectingCamera& c) { c.getSettingSet()->setI(US("livemode"), 1); }, 0},
            {"motion rule false",
             [](SelfDetectingCamera& c) { c.getSettingSet()->setS(US("recordbyrule"), US("off")); }, 0},
            {"motion rule true", [](SelfDetectingCamera& c) { c.getSettingSet()->setS(US("recordbyrule"), US("on")); },
             3},
        };
        for (Case const& c : cases) {
            camera_fixture::Services services;
            services.rules.add("off");
            services.rules.add("on").truth = true;
            objects_fixture::MainLoopFake mainLoop;
            dvr::Installed<dvr::GlobalState, DecodingGlobals> globals;
            // On the heap, as the cameras: the thread checker keeps the locks of stack objects of
            // earlier tests and would pair them with these.
            auto const storeOwner = std::make_unique<TestStore>();
            TestStore& store = *storeOwner;
            SelfDetectingCamera camera;
            camera.init();
            camera.getSettingSet()->setIn(US("skippframes"), 1);
            c.prepare(camera);
            camera.level = 5;
            dvr::RequestHandle const viewer = camera.viewers().requestResolution(160, 120);
            addFrame(camera, frameOf(frames[0], dvrCompressedFrame::IFRAME));
            addFrame(camera, frameOf(frames[1], dvrCompressedFrame::PFRAME));
            addFrame(camera, frameOf(frames[2], dvrCompressedFrame::PFRAME));
            CHECK_CASE_EQUAL(c.name, 0, camera.captureImage());
            CHECK_CASE_EQUAL(c.name, 5, camera.motionDetect());
            CHECK_CASE_EQUAL(c.name, c.recorded, store.rows().size());
        }
    }

    // Frames reach the store through the capture thread while a viewer watches and motion detection
    // runs: every frame is recorded with its mask, also across a frame that does not decode, whether
    // the camera ignores decode errors or starts again at the next keyframe.
    TEST(UndecodableFramesDoNotStopContinuousRecording)
    {
        std::vector<std::vector<unsigned char>> const frames =
            codec_test::encodeFrames("libx264", "yuv420p", 160, 120, 6);
        REQUIRE CHECK(frames.size() == 6);
        std::vector<unsigned char> const garbage(500, 0x5A);
        for (int ignore : {1, 0}) {
            std::string const name = "ignoredecodeerrors " + std::to_string(ignore);
            camera_fixture::Services services;
            objects_fixture::MainLoopFake mainLoop;
            dvr::Installed<dvr::GlobalState, DecodingGlobals> globals;
            // On the heap, as the cameras: the thread checker keeps the locks of stack objects of
            // earlier tests and would pair them with these.
            auto const storeOwner = std::make_unique<TestStore>();
            TestStore& store = *storeOwner;
            ThreadedRecorderCamera camera;
            camera.init();
            dvrSettingSet& settings = *camera.getSettingSet();
            settings.setIn(US("ignoredecodeerrors"), ignore);
            settings.setIn(US("recordmilliseconds"), 1'000'000'000);
            settings.setIn(US("mot_tol"), 1);
            dvr::RequestHandle const viewer = camera.viewers().requestResolution(160, 120);
            REQUIRE CHECK(camera.hasCaptureThread());

            std::vector<std::vector<unsigned char> const*> const stream = {
                &frames[0], &frames[1], &garbage, &frames[2], &frames[3], &frames[4], &frames[5]};
            dvrTime time(1'700'000'000);
            for (std::size_t i = 0; i < stream.size(); ++i) {
                addFrame(camera, frameOf(*stream[i], i == 0 ? dvrCompressedFrame::IFRAME : dvrCompressedFrame::PFRAME,
                                         time + dvrTime::convertMillis(40 * std::int64_t(i))));
                camera.wakeCaptureThread();
                dvr::testing::eventually(name + " frame " + std::to_string(i),
                                         [&] { return camera.frameRing().recordIndex() > i; });
                CHECK_CASE(name + " frame " + std::to_string(i), camera.frameRing().recordIndex() > i);
            }
            // Read once the thread has ended: it writes the masks.
            std::vector<dvrCompressedFrameHandle> const held = camera.frameRing().frames();
            dvr::RequestHandle const stop = camera.requestCaptureStop();
            CHECK_CASE(name, !camera.hasCaptureThread());
            std::vector<std::array<std::uint8_t, dvrCompressedFrame::MOTION_BYTES>> masks;
            for (dvrCompressedFrameHandle const& frame : held)
                masks.push_back(frame->motion);
            CHECK_CASE_EQUAL(name, stream.size(), store.rows().size());
            REQUIRE CHECK_CASE_EQUAL(name, stream.size(), masks.size());
            std::size_t moving = 0;
            for (auto const& mask : masks)
                moving += std::any_of(mask.begin(), mask.end(), [](std::uint8_t byte) { return byte != 0; }) ? 1 : 0;
            // Without ignoring errors every step starts again at the keyframe and stops at the broken
            // frame, so the pictures repeat and show no motion.
            if (ignore == 1)
                CHECK_CASE(name, moving > 0);
        }
    }

    // In the "Motion" mode, motion makes the camera hold its own focus request, so every frame is
    // decoded; the first frame handed more than 1000 ms after the last motion lets it go.
    TEST_FIXTURE(CompressedFixture, MotionModeDecodesEveryFrameWhileMotionLasts)
    {
        camera.getSettingSet()->setIn(US("skippframes"), 2);
        std::vector<unsigned char> const payload(16, 0);
        dvrCompressedFrame frame = frameOf(payload, dvrCompressedFrame::IFRAME);
        camera.setImage(darkPicture(false));
        CHECK_EQUAL(0, camera.performMotionDetection(&frame)); // the reference
        CHECK_EQUAL(2, camera.skipPFrames());

        camera.setImage(darkPicture(true));
        CHECK(camera.performMotionDetection(&frame) > 0);
        CHECK(std::any_of(frame.motion.begin(), frame.motion.end(), [](std::uint8_t byte) { return byte != 0; }));
        CHECK(camera.motionDetect() > 0); // the level found, not a new detection
        CHECK(camera.viewers().focusRequested());
        CHECK_EQUAL(0, camera.skipPFrames());

        dvrCompressedFrame predicted = frameOf(payload, dvrCompressedFrame::PFRAME);
        services.clock.advance(dvrTime::convertMillis(1000));
        camera.decodeAndQueueImage(&predicted, false, nullptr);
        CHECK_EQUAL(0, camera.skipPFrames());
        services.clock.advance(dvrTime::convertMillis(1));
        bool decoded = true;
        CHECK(camera.decodeAndQueueImage(&predicted, false, &decoded)); // passed over undecoded
        CHECK(!decoded);
        CHECK(!camera.viewers().focusRequested());
        CHECK_EQUAL(2, camera.skipPFrames());
    }
}
