// Tests of the task that builds a playback camera for a camera named by its owner: the rights check
// of the task's login, cameras without recording device, and handles handed over once.
#include "cameras/camera_init_task.h"
#include "cameras/playback_camera.h"

#include "database/tests/database_rights_fake.h"
#include "devices/tests/camera_fixture.h"
#include "objects/tests/core_services_fake.h"
#include "runtime/login_state.h"
#include "users/global_state.h"

#include <UnitTest++/UnitTestPP.h>

#include <vector>

namespace {

using dvr::US;

// A camera without device whose identity and recording device the test sets.
class NamedCamera : public dvrCamera {
public:
    NamedCamera(int device, int recordDevice)
        : dvrObject(nullptr), dvrCamera(nullptr, nullptr), m_device(device), m_record(recordDevice)
    {
    }
    ~NamedCamera() override { deinit(); }
    dvr::UString getType() const override { return US("namedcam"); }
    int getDeviceID() const override { return m_device; }
    int getChannel() const override { return 0; }
    int getRecordDeviceID() const override { return m_record; }

private:
    int const m_device;
    int const m_record;
};

class ListedObjects : public camera_fixture::QueueServices {
public:
    std::vector<dvrSharedObject<dvrObject>> objects() override { return listed; }
    std::vector<dvrSharedObject<dvrObject>> listed;
};

class StateWithoutSettings : public dvr::GlobalState {
public:
    dvrSettingSet* globalSettings() override { return nullptr; }
    bool isInitializing() override { return false; }
};

} // namespace

SUITE(CameraInitTask)
{
    TEST(ViewerIsBuiltForAVisibleRecordedCamera)
    {
        camera_fixture::Services services;
        objects_fixture::MainLoopFake mainLoop;
        dvr::Installed<dvr::GlobalState, StateWithoutSettings> globals;
        database_fixture::DatabaseRightsFake databaseRights{[](dvr::UString const&) { return true; }};
        dvr::Installed<dvr::DeviceServices, ListedObjects> listing;
        dvrSharedObject<dvrObject> const recorded(new NamedCamera(5, 5));
        dvrSharedObject<dvrObject> const unrecorded(new NamedCamera(6, 0));
        recorded->getSettingSet()->setSn(US("uuid"), US("6f1c2a52-0000-4000-8000-000000000005"));
        unrecorded->getSettingSet()->setSn(US("uuid"), US("6f1c2a52-0000-4000-8000-000000000006"));
        listing.listed = {unrecorded, recorded};

        // Without the right to see it, nothing is found.
        CameraInitTask hidden;
        hidden.setCameraName(recorded->getName());
        hidden.execute();
        CHECK(!hidden.getCamera());
        CHECK(!hidden.getViewerCamera());

        dvr::LoginState::SystemScope const system;
        CameraInitTask task;
        task.setCameraName(recorded->getName());
        CHECK(task.getWantedCameraName() == recorded->getName());
        task.execute();
        dvrSharedObject<dvrCamera> const camera = task.getCamera();
        CHECK(camera.operator->() == recorded.operator->());
        CHECK(!task.getCamera());
        dvrSharedObject<dvrCamera_viewer> const viewer = task.getViewerCamera();
        REQUIRE CHECK(bool(viewer));
        CHECK(!task.getViewerCamera());
        CHECK_EQUAL(5, viewer->getDeviceID());
        CHECK_EQUAL(5, viewer->getRecordDeviceID());
        CHECK(viewer->initialized());

        for (dvr::UString const& name : {unrecorded->getName(), US("no such camera")}) {
            CameraInitTask other;
            other.setCameraName(name);
            other.execute();
            CHECK(!other.getCamera());
            CHECK(!other.getViewerCamera());
        }
    }
}
