// Tests of the camera's state settings as "set" lines: disabling a capturing camera, the video-lost
// system error over a run of image-arrival values, the privacy-mask warning and the camera access
// groups of older settings files.
#include "devices/tests/camera_fixture.h"

#include "devices/camera_client.h"
#include "objects/entity_manager.h"
#include "objects/error.h"
#include "objects/local_host.h"
#include "runtime/observer.h"
#include "testing/case_check.h"
#include "users/legacy_camera_access_groups.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using camera_fixture::setLine;

// Counts the camera-enabled notifications.
class EnabledCounter : public dvrObserver {
public:
    void receiveNotify(dvrNotifier*, dvrNotifyFlag flag, dvrNotifyData*) override
    {
        if (flag == DVR_NOTIFY_CAMERA_ENABLED)
            ++count;
    }
    std::atomic<int> count = 0;
};

struct CameraCommandsFixture : camera_fixture::Services {
    CameraCommandsFixture() { dvr::legacyCameraAccessGroups.clear(); }
    ~CameraCommandsFixture() { dvr::legacyCameraAccessGroups.clear(); }

    dvrNotifier tick;
    objects_fixture::MainLoopFake mainLoop{&tick};
    std::unique_ptr<dvrEntityManager> manager = std::make_unique<dvrEntityManager>();
    dvr::LocalHost::ThreadOverride host{777};
    dvr::EntityManagerOverride managerOverride{manager.get()};
    camera_fixture::PlainCamera camera;
    dvrSettingSet& settings = *camera.getSettingSet();

    std::string brokenInfo() const { return settings.getS(dvr::US("brokeninfo")).getUTF8(); }
    dvrSharedObject<dvr::Error> videoLost() const
    {
        auto const elements = manager->errors.getElements();
        auto const found = elements->find(dvrEntityId(dvr::US("videolost_") + camera.getName(), dvr::US("777")));
        return found == elements->end() ? dvrSharedObject<dvr::Error>() : found->second;
    }
};

SUITE(CameraCommands)
{
    TEST_FIXTURE(CameraCommandsFixture, DisabledHoldsCaptureStoppedAndBrokenUntilTurnedOff)
    {
        EnabledCounter enabledSeen;
        camera.addObserver(&enabledSeen, DVR_NOTIFY_CAMERA_ENABLED);
        CHECK(camera.init());
        dvr::RequestHandle const capture = camera.requestCapture();
        REQUIRE CHECK(camera.isCapturing());

        // Any non-zero value disables; a second line keeps the one stop request and reason.
        for (char const* value : {"1", "2"}) {
            setLine(camera, "disabled", "int", value);
            CHECK(!camera.enabled());
            CHECK(!camera.isCapturing());
            CHECK(camera.isBroken());
            CHECK_EQUAL("Manually disabled", brokenInfo());
        }
        // Other requests cannot start a disabled camera.
        dvr::RequestHandle const another = camera.requestCapture();
        CHECK(!camera.isCapturing());
        CHECK_EQUAL(0, enabledSeen.count.load());

        setLine(camera, "disabled", "int", "0");
        CHECK(camera.enabled());
        CHECK(camera.isCapturing());
        CHECK(!camera.isBroken());
        CHECK_EQUAL("", brokenInfo());
        CHECK_EQUAL(1, enabledSeen.count.load());

        // Disabling again works the same after a release.
        setLine(camera, "disabled", "int", "1");
        CHECK(!camera.isCapturing());
        CHECK_EQUAL("Manually disabled", brokenInfo());
        camera.removeObservers(&enabledSeen);
    }

    TEST_FIXTURE(CameraCommandsFixture, VideoLostIsRaisedOncePerLossAndResolvedWhenImagesReturn)
    {
        // Each step, at t0 + its number: the line, then whether the error exists and is resolved, and
        // the time of its latest raise.
        struct Step {
            char const* line;
            bool exists;
            bool resolved;
            long time;
        };
        long const t0 = clock.get().secs();
        std::vector<Step> const steps = {
            // The value replayed at start-up is no loss.
            {"receiving_images 0", false, false, 0},
            {"receiving_images 1", false, false, 0},
            {"receiving_images 0", true, false, t0 + 3},
            // Repeated lines of the same value raise nothing anew.
            {"receiving_images 0", true, false, t0 + 3},
            {"receiving_images 1", true, true, t0 + 3},
            {"receiving_images 1", true, true, t0 + 3},
            // With the option off a loss is not reported...
            {"erroronvideoloss 0", true, true, t0 + 3},
            {"receiving_images 0", true, true, t0 + 3},
            {"receiving_images 1", true, true, t0 + 3},
            // ...and a loss reported while it was on is still resolved after it was turned off.
            {"erroronvideoloss 1", true, true, t0 + 3},
            {"receiving_images 0", true, false, t0 + 11},
            {"erroronvideoloss 0", true, false, t0 + 11},
            {"receiving_images 1", true, true, t0 + 11},
        };
        int index = 0;
        for (Step const& step : steps) {
            ++index;
            clock.set(dvrTime(t0 + index));
            std::string const line = step.line;
            std::size_t const blank = line.find(' ');
            std::string const name = std::to_string(index) + ": " + line;
            setLine(camera, line.substr(0, blank), "int", line.substr(blank + 1));
            dvrSharedObject<dvr::Error> const error = videoLost();
            CHECK_CASE(name, step.exists == static_cast<bool>(error));
            if (!error || !step.exists)
                continue;
            CHECK_CASE(name, step.resolved == error->resolved.getValue());
            CHECK_CASE_EQUAL(name, step.time, error->time.getValue());
            CHECK_CASE_EQUAL(name, "Video lost on camera", error->description.getValue().getUTF8());
            CHECK_CASE_EQUAL(name, camera.getName().getUTF8(), error->objectid.getValue().getUTF8());
        }
        CHECK_EQUAL(1u, manager->errors.getElements()->size());
    }

    TEST_FIXTURE(CameraCommandsFixture, NonZeroPrivacyMaskCountQueuesTheWarning)
    {
        setLine(camera, "privacymaskcount", "int", "0");
        CHECK(devices.queued.empty());
        setLine(camera, "privacymaskcount", "int", "3");
        REQUIRE CHECK_EQUAL(1u, devices.queued.size());
        CHECK_EQUAL("showprivacymaskerrordialog", devices.queued[0].command.command.getUTF8());
        CHECK_EQUAL(0u, devices.queued[0].command.params);
    }

    TEST_FIXTURE(CameraCommandsFixture, LegacyGroupsListTheCamerasButNotThoseOfARemoteRecorder)
    {
        dvrCamera_client remote(nullptr, nullptr);
        camera_fixture::PlainCamera second;
        // Older settings files name their cameras by legacy names.
        setLine(camera, "legacyname", "string", "cam-a");
        setLine(second, "legacyname", "string", "cam-b");
        setLine(remote, "legacyname", "string", "cam-r");
        setLine(camera, "group", "int", "3");
        setLine(second, "group", "int", "3");
        setLine(second, "group", "int", "0");
        setLine(remote, "group", "int", "3");
        setLine(remote, "group", "int", "4");

        std::set<dvr::UString> const three = {camera.getName(), second.getName()};
        CHECK(three == dvr::legacyCameraAccessGroups[3]);
        CHECK(std::set<dvr::UString>{second.getName()} == dvr::legacyCameraAccessGroups[0]);
        CHECK_EQUAL(0u, dvr::legacyCameraAccessGroups.count(4));
    }
}

} // namespace
