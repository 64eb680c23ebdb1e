// Tests of the compressed-stream camera: one decoder per codec and frame size, renewed on a size
// change and on "directdecoding", decoding only keyframes while nobody focuses, received frames in
// the camera's ring, and the record step into a real recording store, refused pushes included.
#include "devices/camera_compressed_recorder.h"
#include "devices/tests/camera_fixture.h"

#include "codecs/tests/codec_fixture.h"
#include "objects/setting_set.h"
#include "runtime/dynamic_buffer.h"
#include "store/file_system.h"
#include "store/tests/index_fixture.h"
#include "testing/case_check.h"
#include "users/global_state.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>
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

class RecorderCamera : public dvrCamera_compressed_recorder {
public:
    RecorderCamera() : dvrObject(nullptr), dvrCamera_compressed_recorder(nullptr, nullptr) {}
    ~RecorderCamera() override { deinit(); }
    dvr::UString getType() const override { return US("recordercamera"); }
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
    RecorderCamera camera;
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

bool addFrame(dvrCamera_compressed_recorder& camera, dvrCompressedFrame const& frame)
{
    return camera.bufferAdd(&frame);
}

// The recording store is the given one while the scope lives.
class RecordingStoreScope {
public:
    explicit RecordingStoreScope(dvrFileSystem* store) : m_previous(g_filesystem) { g_filesystem = store; }
    ~RecordingStoreScope() { g_filesystem = m_previous; }
    RecordingStoreScope(RecordingStoreScope const&) = delete;
    RecordingStoreScope& operator=(RecordingStoreScope const&) = delete;

private:
    dvrFileSystem* const m_previous;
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
            dvr::RequestHandle const focus = camera.requestFocus();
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
            RecordingStoreScope const none(nullptr);
            addAll();
            CHECK_EQUAL(0, camera.queueRecord());
            CHECK_EQUAL(0u, camera.frameRing().recordIndex());
        }
        {
            dvrFileSystem refusing; // records nothing: every push is refused
            RecordingStoreScope const scope(&refusing);
            CHECK_EQUAL(0, camera.queueRecord());
            CHECK_EQUAL(camera.frameRing().size(), std::size_t(camera.frameRing().recordIndex()));
        }

        store_fixture::IndexFolder index;
        dvrFileSystemPointer pointer;
        pointer.partitions[0] = {'a', 2};
        pointer.count = 1;
        dvrFileSystem store(pointer, store_fixture::U(index.folder.path().string()),
                            dvrStoreOptions{64, 533725184, 1, 0, false, {}, 0});
        RecordingStoreScope const scope(&store);
        // Switching recording stops capture for the change, which empties the ring.
        camera.setRecordingAllowed(false);
        addAll();
        CHECK_EQUAL(0, camera.queueRecord());
        camera.setRecordingAllowed(true);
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
}
