// Tests of the HTTP picture sessions: the registry's owner check and idle clean-up, the camera choice
// by the caller's rights, names and ids, and the notifying thread.
#include "web/http_viewer.h"

#include "database/tests/database_rights_fake.h"
#include "devices/tests/camera_fixture.h"
#include "objects/tests/core_services_fake.h"
#include "playback/view.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"
#include "users/global_state.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <set>
#include <string>
#include <vector>

namespace {

using dvr::US;

// A camera with a device number chosen by the test, so the ids a viewer returns can be told apart.
// Its uuid and its disabled flag go into the setting set as ordinary settings.
class IdCamera : public dvrCamera {
public:
    // dvrObject is initialised here and not by dvrCamera, because the most derived class
    // constructs a virtual base.
    IdCamera(int device, char const* uuid, bool enabled) : dvrObject(nullptr), dvrCamera(nullptr, nullptr), m_device(device)
    {
        getSettingSet()->setSn(US("uuid"), dvr::UString::fromUTF8(uuid));
        // The stored setting is the inverse of the parameter: enabled true is written as 0.
        getSettingSet()->setIn(US("disabled"), enabled ? 0 : 1);
    }
    // Called from this destructor while the object is still an IdCamera; in a base destructor the
    // overrides below would no longer apply.
    ~IdCamera() override { deinit(); }
    dvr::UString getType() const override { return US("idcam"); }
    int getDeviceID() const override { return m_device; }
    int getChannel() const override { return 0; }

private:
    int const m_device;
};

// Answers with exactly the objects a test put into listed.
class ListedObjects : public camera_fixture::QueueServices {
public:
    std::vector<dvrSharedObject<dvrObject>> objects() override { return listed; }
    std::vector<dvrSharedObject<dvrObject>> listed;
};

// The login sees the cameras whose names are listed.
class SeenCameras : public objects_fixture::CoreServicesFake {
public:
    bool hasCamRights(dvr::UString const& name) override { return seen.count(name.getUTF8()) != 0; }
    std::set<std::string> seen;
};

// Reports a finished start-up and no global settings, so code under test that asks for them gets
// null.
class StateWithoutSettings : public dvr::GlobalState {
public:
    dvrSettingSet* globalSettings() override { return nullptr; }
    bool isInitializing() override { return false; }
};

// The surroundings of each test. Members are built in the order written, so the services and fakes
// exist before the first camera is made.
struct Cameras {
    camera_fixture::Services services;
    objects_fixture::MainLoopFake mainLoop;
    dvr::Installed<dvr::GlobalState, StateWithoutSettings> globals;
    database_fixture::DatabaseRightsFake databaseRights{[](dvr::UString const&) { return true; }};
    dvr::Installed<dvr::DeviceServices, ListedObjects> listing;
    dvr::Installed<dvr::CoreServices, SeenCameras> rights;
    dvrSharedObject<dvrObject> const first{new IdCamera(11, "6f1c2a52-0000-4000-8000-000000000011", true)};
    dvrSharedObject<dvrObject> const second{new IdCamera(12, "6f1c2a52-0000-4000-8000-000000000012", true)};
    dvrSharedObject<dvrObject> const disabled{new IdCamera(13, "6f1c2a52-0000-4000-8000-000000000013", false)};
    dvrSharedObject<dvrObject> const hidden{new IdCamera(14, "6f1c2a52-0000-4000-8000-000000000014", true)};

    Cameras()
    {
        // The disabled camera is listed and permitted, the hidden one is listed and enabled but
        // not permitted. Each of the two filters is therefore tested by a camera that only it can
        // drop.
        listing.listed = {first, second, disabled, hidden};
        for (auto const* camera : {&first, &second, &disabled})
            rights.seen.insert((*camera)->getName().getUTF8());
    }
    // The body runs before any member is destroyed, so the registry, which is shared by the tests,
    // is emptied while the fakes still exist.
    ~Cameras() { dvr::HTTPViewer::emptyHTTPViewContainer(); }
};

// Each id is followed by a space, the last one too: 11 and 12 give "11 12 ", an empty list gives
// an empty text.
std::string ids(std::list<int> const& list)
{
    std::string text;
    for (int id : list)
        text += std::to_string(id) + " ";
    return text;
}

// The count is atomic because the viewer's thread raises it while the test reads it.
class Ticks : public dvrObserver {
public:
    std::atomic<int> count{0};
    void receiveNotify(dvrNotifier*, dvrNotifyFlag flag) override
    {
        if (flag == DVR_NOTIFY_CHANGED)
            ++count;
    }
};

} // namespace

SUITE(HttpViewer)
{
    TEST(TheRegistryHandsASessionOnlyToItsOwnerAndDropsIdleOnes)
    {
        Cameras cameras;
        // Session numbers of zero or below are refused even though the last argument asks for a
        // new viewer.
        for (int sid : {0, -5})
            CHECK(!dvr::HTTPViewer::getHTTPViewerBySID(sid, 1, true));
        // With false as the last argument an unknown session is only looked up, not made.
        CHECK(!dvr::HTTPViewer::getHTTPViewerBySID(3, 1, false));
        auto const made = dvr::HTTPViewer::getHTTPViewerBySID(3, 77, true);
        REQUIRE CHECK(made != nullptr);
        cameras.services.clock.advance(dvrTime(100));
        // The owner's look-up at 100 s is the one the idle time counts from in the steps below.
        CHECK(dvr::HTTPViewer::getHTTPViewerBySID(3, 77, false) == made);
        {
            dvr::testing::LogCapture log;
            cameras.services.clock.advance(dvrTime(500));
            // Session 3 belongs to user 77, so user 78 gets neither that viewer nor a new one in
            // its place.
            CHECK(!dvr::HTTPViewer::getHTTPViewerBySID(3, 78, true));
            CHECK(log.contains("[HTTP] Can't get viewer (invalid UID)"));
        }
        // Last looked up 600 s ago by its owner (the foreign look-up changed nothing): 900 s survive.
        cameras.services.clock.advance(dvrTime(300));
        // By the clock steps, 500 + 300 = 800 s have passed since the owner's look-up, and the
        // session is kept.
        dvr::HTTPViewer::cleanHTTPViewContainer();
        CHECK(dvr::HTTPViewer::getHTTPViewerBySID(3, 77, false) == made);
        // The look-up just above renewed the session; 901 s without another one are too long, and
        // the clean-up drops it.
        cameras.services.clock.advance(dvrTime(901));
        dvr::HTTPViewer::cleanHTTPViewContainer();
        CHECK(!dvr::HTTPViewer::getHTTPViewerBySID(3, 77, false));
        // The handle in use stays valid after the clean-up.
        CHECK_EQUAL(10000, made->getInterval());
        // 300 is refused and the old value of 10000 stays; 301 is the smallest interval accepted.
        made->setInterval(300);
        CHECK_EQUAL(10000, made->getInterval());
        made->setInterval(301);
        CHECK_EQUAL(301, made->getInterval());
    }

    TEST(TheCamerasShownAreTheEnabledOnesTheCallerMaySee)
    {
        Cameras cameras;
        dvr::HTTPViewer viewer;
        // Without a choice the viewer shows what both filters leave: 13 is disabled and 14 is not
        // permitted.
        CHECK_EQUAL("11 12 ", ids(viewer.getCameraIds()));
        // Of the four names only the second camera passes; an unknown name is skipped and does not
        // spoil the rest of the choice.
        viewer.setCameras(std::vector<dvr::UString>{cameras.second->getName(), US("no such camera"),
                                                     cameras.disabled->getName(), cameras.hidden->getName()});
        CHECK_EQUAL("12 ", ids(viewer.getCameraIds()));
        // A choice by id goes through the same filters as one by name, so naming 14 directly does
        // not reveal it.
        viewer.setCameras(std::list<int>{11, 13, 14});
        CHECK_EQUAL("11 ", ids(viewer.getCameraIds()));
        // An empty choice means no restriction, not an empty view.
        viewer.setCameras(std::list<int>());
        CHECK_EQUAL("11 12 ", ids(viewer.getCameraIds()));
        CHECK_EQUAL(2u, viewer.getCameraImages().size());
        dvrImage image;
        CHECK(!viewer.getCameraImage(US("no such camera"), image));
        CHECK(viewer.getCameraImage(cameras.first->getName(), image));
        // The playback controls reach the view.
        viewer.stepBackward();
        viewer.seekTo(1'600'000'000);
        viewer.live();
        viewer.stop();
    }

    TEST(TheThreadNotifiesEachIntervalAndEndsWithTheSession)
    {
        Cameras cameras;
        Ticks ticks;
        // Declared after ticks, so the observer outlives the viewer even if the test ends early.
        auto viewer = std::make_unique<dvr::HTTPViewer>();
        viewer->addObserver(&ticks, DVR_NOTIFY_CHANGED);
        viewer->setInterval(1000);
        CHECK(viewer->start());
        // 1 s and 1 ms, just past the interval of 1000 ms. The tick comes from another thread,
        // hence the wait instead of a direct comparison.
        cameras.services.clock.advance(dvrTime(1, 1));
        CHECK(dvr::testing::eventually([&] { return ticks.count.load() == 1; }));
        // The two steps add up to 1001 ms, so the second tick is due only after both.
        cameras.services.clock.advance(dvrTime(0, 500));
        cameras.services.clock.advance(dvrTime(0, 501));
        CHECK(dvr::testing::eventually([&] { return ticks.count.load() == 2; }));
        // Destroying the viewer must end its thread; the count is compared afterwards to show that
        // the end itself sends no notification.
        viewer.reset();
        CHECK_EQUAL(2, ticks.count.load());
    }
}
