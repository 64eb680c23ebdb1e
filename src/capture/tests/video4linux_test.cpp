// The Video4Linux capture device and its cameras against a card in the test's process: device
// numbers, the set-up and the cards that fail it, frames handed to the camera of their input, the
// switching sequence, picture controls, the recording watchdog and the cameras' sizes and sliders.
#include "capture/camera_v4l.h"
#include "capture/device_v4l.h"
#include "capture/tests/fake_video_card.h"

#include "devices/tests/camera_fixture.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "store/file_system.h"
#include "store/running_store.h"
#include "store/tests/index_fixture.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "users/global_state.h"

#include <UnitTest++/UnitTestPP.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using capture_test::FakeVideoCard;
using dvr::US;
using dvr::testing::eventually;

constexpr std::uint32_t splitControl = 0x009809C9;
constexpr std::uint32_t frameBytes = 704 * 576 * 2;

// Start-up is over.
class StartedGlobals : public dvr::GlobalState {
public:
    dvrSettingSet* globalSettings() override { return &settings; }
    bool isInitializing() override { return false; }
    dvrSettingSet settings;
};

struct CardFixture : camera_fixture::Services {
    objects_fixture::MainLoopFake mainLoop;
    dvr::Installed<dvr::GlobalState, StartedGlobals> globals;
    FakeVideoCard card;

    // The values of the switching control the card was given, in order.
    std::vector<std::int32_t> splits() const
    {
        std::vector<std::int32_t> values;
        for (auto const& [id, value] : card.controls())
            if (id == splitControl)
                values.push_back(value);
        return values;
    }
};

std::vector<std::string> optionLabels(dvrSettingSet const& settings, char const* name)
{
    std::vector<std::string> labels;
    for (dvrOption const& option : settings.get(dvr::UString::fromASCII(name))->options)
        labels.push_back(option.getLabel().getUTF8());
    return labels;
}

} // namespace

SUITE(Video4Linux)
{
    // Devices open the nodes by the order they were made, the lowest free number first; the set-up
    // asks PAL, the size of "chanresolution", input 2 and four mapped buffers.
    TEST_FIXTURE(CardFixture, DevicesTakeTheLowestFreeNumberAndSetTheCardUp)
    {
        auto first = std::make_unique<dvrDevice_v4l>();
        dvrDevice_v4l second;
        CHECK_EQUAL(0, first->deviceNumber());
        CHECK_EQUAL(1, second.deviceNumber());
        first.reset();
        dvrDevice_v4l third;
        CHECK_EQUAL(0, third.deviceNumber());

        third.getSettingSet()->setIn(US("chanresolution"), 1);
        REQUIRE CHECK(third.init());
        CHECK_EQUAL(V4L2_STD_PAL_I, card.standard());
        CHECK(card.formatSize() == std::make_pair(352u, 288u));
        CHECK_EQUAL(2, card.input());
        CHECK_EQUAL(4, card.mappedCount());
    }

    // A card that cannot be set up leaves the device without capture and the daemon running: the node
    // is closed again and nothing stays mapped.
    TEST_FIXTURE(CardFixture, ACardThatCannotBeSetUpIsClosedAndLeftAlone)
    {
        struct Case {
            char const* name;
            std::function<void(FakeVideoCard&)> configure;
            bool opens;
        } const cases[] = {
            {"no node", [](FakeVideoCard& c) { c.nodes.clear(); }, false},
            {"no V4L2 device", [](FakeVideoCard& c) { c.failing[VIDIOC_QUERYCAP] = EINVAL; }, true},
            {"no capture", [](FakeVideoCard& c) { c.capabilities = V4L2_CAP_STREAMING; }, true},
            {"no streaming", [](FakeVideoCard& c) { c.capabilities = V4L2_CAP_VIDEO_CAPTURE; }, true},
            {"no standard", [](FakeVideoCard& c) { c.failing[VIDIOC_G_STD] = ENOTTY; }, true},
            {"input refused", [](FakeVideoCard& c) { c.failing[VIDIOC_S_INPUT] = EINVAL; }, true},
            {"one buffer", [](FakeVideoCard& c) { c.grantedBuffers = 1; }, true},
            {"buffer query refused", [](FakeVideoCard& c) { c.failing[VIDIOC_QUERYBUF] = EINVAL; }, true},
            {"mapping fails", [](FakeVideoCard& c) { c.failMapping = true; }, true},
        };
        for (Case const& test : cases) {
            FakeVideoCard local;
            test.configure(local);
            dvrDevice_v4l device;
            CHECK_CASE(test.name, !device.init());
            CHECK_CASE_EQUAL(test.name, test.opens ? 1 : 0, local.openCount());
            CHECK_CASE_EQUAL(test.name, local.openCount(), local.closeCount());
            CHECK_CASE_EQUAL(test.name, 0, local.mappedCount());
        }
    }

    // One stream for all inputs: each frame goes to the camera of its input; a frame of an input
    // without camera, an empty one and one claiming more than its buffer holds reach no camera. The
    // number of cameras picks the switching sequence; the sliders set the card's controls; the last
    // camera to stop ends streaming and closes the node.
    TEST_FIXTURE(CardFixture, FramesGoToTheCameraOfTheirInput)
    {
        dvrDevice_v4l device;
        REQUIRE CHECK(device.init());
        dvrCamera_v4l front(&device);
        dvrCamera_v4l back(&device);
        REQUIRE CHECK(front.selectChannel(0));
        REQUIRE CHECK(back.selectChannel(1));
        REQUIRE CHECK(front.init());
        REQUIRE CHECK(back.init());

        dvr::RequestHandle frontCapture = front.requestCapture();
        dvr::RequestHandle backCapture = back.requestCapture();
        REQUIRE CHECK(card.streaming());
        CHECK((splits() == std::vector<std::int32_t>{0, 0x111111}));

        card.deliver(1, frameBytes);
        REQUIRE CHECK(eventually([&] { return back.getImage().isOk(); }));
        CHECK_EQUAL(704u, back.getImage().getWidth());
        CHECK_EQUAL(576u, back.getImage().getHeight());
        CHECK(back.getImage().getPixelFormat() == dvr::PixelFormat::YUY2);
        CHECK_EQUAL(0x81, back.getImage().getPlane(0)[0]);

        card.deliver(3, frameBytes);
        card.deliver(0, 0);
        card.deliver(0, frameBytes + 1);
        CHECK(eventually([&] { return card.undelivered() == 0; }));
        card.deliver(0, frameBytes);
        REQUIRE CHECK(eventually([&] { return front.getImage().isOk(); }));
        CHECK_EQUAL(0x80, front.getImage().getPlane(0)[0]);

        // The card's pictures are encoded and stored as the camera's.
        {
            store_fixture::IndexFolder index;
            auto const storeOwner = index.smallStore();
            dvr::RunningStoreScope const scope(storeOwner.get());
            REQUIRE CHECK(front.setEncoder(dvrCodec::MJPG, dvrCodec::ENCODER, -1));
            CHECK_EQUAL(1, front.queueRecord());
            storeOwner->stopFileWrite();
            CHECK_EQUAL(1u, index.rows("SELECT id FROM Datum").size());
        }

        // An integer "set" reaches the card before the setting holds it, "whiteness" too, though the
        // camera shows no such setting; a text one does not.
        camera_fixture::setLine(front, "brightness", "int", "200");
        camera_fixture::setLine(front, "whiteness", "int", "7");
        camera_fixture::setLine(front, "hue", "string", "9");
        std::vector<std::pair<std::uint32_t, std::int32_t>> const controls = card.controls();
        REQUIRE CHECK(controls.size() >= 2);
        CHECK(controls[controls.size() - 2] == std::make_pair(std::uint32_t{V4L2_CID_BRIGHTNESS}, 200));
        CHECK(controls.back() == std::make_pair(std::uint32_t{V4L2_CID_WHITENESS}, 7));
        CHECK_EQUAL(200, front.getSettingSet()->getI(US("brightness")));

        dvr::RequestHandle const backStop = back.requestCaptureStop();
        CHECK((splits() == std::vector<std::int32_t>{0, 0x111111, 0}));
        dvr::RequestHandle const frontStop = front.requestCaptureStop();
        CHECK_EQUAL(3u, splits().size());
        CHECK(!device.isCapturing());
        CHECK_EQUAL(0, card.mappedCount());
        CHECK_EQUAL(card.openCount(), card.closeCount());
    }

    // The recording watchdog restarts capturing once no camera saw motion for more whole minutes than
    // "recordwddelay": the node is opened and set up again; with "recordwd" off never.
    TEST_FIXTURE(CardFixture, TheRecordingWatchdogRestartsCapturingAfterItsDelay)
    {
        dvrDevice_v4l device;
        REQUIRE CHECK(device.init());
        dvrCamera_v4l camera(&device);
        REQUIRE CHECK(camera.selectChannel(0));
        REQUIRE CHECK(camera.init());
        dvr::RequestHandle const capture = camera.requestCapture();
        REQUIRE CHECK(card.streaming());

        long const now = static_cast<long>(dvrTime::now().secs());
        device.setLastMotion(now - 959);
        device.refresh();
        CHECK_EQUAL(1, card.openCount());
        device.setLastMotion(now - 960);
        device.refresh();
        CHECK_EQUAL(2, card.openCount());
        CHECK(card.streaming());
        device.refresh();
        CHECK_EQUAL(2, card.openCount());

        device.getSettingSet()->setIn(US("recordwd"), 0);
        device.setLastMotion(now - 100000);
        device.refresh();
        CHECK_EQUAL(2, card.openCount());
    }

    // The camera's sizes follow the device's standard; the sliders start at 128; "resolution" and
    // "framerate" are hidden; it never captures a picture itself.
    TEST_FIXTURE(CardFixture, TheCamerasSizesFollowTheVideoStandard)
    {
        dvrDevice_v4l pal;
        dvrCamera_v4l palCamera(&pal);
        CHECK((optionLabels(*palCamera.getSettingSet(), "resolution") ==
               std::vector<std::string>{"704 x 576", "704 x 288", "352 x 288", "176 x 144"}));
        dvrDevice_v4l ntsc;
        ntsc.getSettingSet()->setIn(US("videostd"), 0);
        dvrCamera_v4l ntscCamera(&ntsc);
        CHECK((optionLabels(*ntscCamera.getSettingSet(), "resolution") ==
               std::vector<std::string>{"704 x 480", "704 x 240", "320 x 240", "160 x 120"}));

        dvrSettingSet const& settings = *palCamera.getSettingSet();
        for (char const* slider : {"brightness", "contrast", "color", "hue"})
            CHECK_CASE_EQUAL(slider, 128, settings.getI(dvr::UString::fromASCII(slider)));
        CHECK_EQUAL(1, settings.getI(US("format")));
        CHECK((settings.getFlags(US("resolution")) & DVR_SETTING_HIDDEN) != 0);
        CHECK((settings.getFlags(US("framerate")) & DVR_SETTING_HIDDEN) != 0);
        CHECK_EQUAL(2, palCamera.captureImage());
    }
}
