// Tests of the camera container: creation by type with channels and identities, lookups by name and
// legacy name, indexes that follow renames, deletion that stops cameras, and snapshots.
#include "devices/camera_container.h"

#include "devices/tests/container_fixture.h"
#include "objects/tests/core_services_fake.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>

using container_fixture::TestCamera;
using container_fixture::TestDevice;
using dvr::UString;

namespace {

UString const s_uuid("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
UString const s_otherUUID("1b2c3d4e-5f6a-4b7c-8d9e-0f1a2b3c4d5e");

TestCamera& asTest(dvrSharedObject<dvrCamera> const& camera)
{
    return dynamic_cast<TestCamera&>(*camera);
}

struct Fixture {
    objects_fixture::WithoutCore const withoutCore;
    DeviceTypeList types = container_fixture::cameraTypes();
    dvrCameraContainer container{&types};
    dvrSharedObject<dvrDevice> device{new TestDevice("board")};

    dvrSharedObject<dvrCamera> add(char const* id)
    {
        return container.addCamera(UString("camera"), boost::none, UString::fromASCII(id), device);
    }
};

} // namespace

SUITE(CameraContainer)
{
    TEST_FIXTURE(Fixture, CreationByTypeChoosesAChannel)
    {
        struct Case {
            char const* type;
            boost::optional<int> channel;
            int expected; // the camera's channel, or -1 for no camera
        };
        Case const cases[] = {
            {"camera", boost::none, 0},
            {"camera", 3, 3},
            {"channel7", boost::none, 7},
            {"channel7", 6, -1},
            {"channel7", 8, 8},
            {"blind", boost::none, -1},
            {"blind", 10001, -1},
            {"last", boost::none, 10001},
            {"broken", boost::none, -1},
            {"nocreator", boost::none, -1},
            {"unregistered", boost::none, -1},
        };
        for (Case const& test : cases) {
            std::string const name =
                std::string(test.type) + " " + (test.channel ? std::to_string(*test.channel) : "-");
            dvrSharedObject<dvrCamera> const camera =
                container.addCamera(UString::fromASCII(test.type), test.channel, boost::none, device);
            CHECK_CASE_EQUAL(name, test.expected != -1, camera.isValid());
            if (camera) {
                CHECK_CASE_EQUAL(name, test.expected, camera->getSelectedChannel());
                CHECK_CASE(name, camera->getDevice() == device.operator->());
                CHECK_CASE(name, camera->hasUUID() && !camera->hasLegacyName());
                CHECK_CASE(name, !camera->initialized());
                CHECK_CASE(name, container.getCamera(camera->getName()) == camera);
            }
        }
        CHECK_EQUAL(5u, container.getCameras()->size());
    }

    TEST_FIXTURE(Fixture, LookupsByNameThenLegacyName)
    {
        dvrSharedObject<dvrCamera> const byUUID = add("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
        dvrSharedObject<dvrCamera> const lobby = add("lobby");
        dvrSharedObject<dvrCamera> const lobbyAgain = add("lobby");
        dvrSharedObject<dvrCamera> const plain = container.addCamera(UString("camera"), boost::none, boost::none, {});
        REQUIRE CHECK(byUUID && lobby && lobbyAgain && plain);
        CHECK(lobby->getName() != lobbyAgain->getName());
        CHECK(plain->getDevice() == nullptr);

        struct Case {
            char const* name;
            UString lookup;
            dvrSharedObject<dvrCamera> expected;
        };
        Case const cases[] = {
            {"UUID text", s_uuid, byUUID},
            {"legacy name shared by two: the first indexed", UString("lobby"), lobby},
            {"UUID of the second with that legacy name", lobbyAgain->getName(), lobbyAgain},
            {"generated UUID", plain->getName(), plain},
            {"empty name, though indexed as an empty legacy name", UString(), {}},
            {"unknown", UString("garage"), {}},
        };
        for (Case const& test : cases)
            CHECK_CASE(test.name, container.getCamera(test.lookup) == test.expected);
    }

    TEST_FIXTURE(Fixture, IndexesFollowRenames)
    {
        dvrSharedObject<dvrCamera> const camera = add("lobby");
        REQUIRE CHECK(camera.isValid());
        UString const oldUUID = camera->getName();

        camera->parseId(s_uuid);
        CHECK(container.getCamera(s_uuid) == camera);
        CHECK(!container.getCamera(oldUUID));

        camera->setLegacyName(UString("hall"));
        CHECK(container.getCamera(UString("hall")) == camera);
        CHECK(!container.getCamera(UString("lobby")));

        // A change made through the settings is followed as well.
        camera->getSettingSet()->setS(UString("uuid"), s_otherUUID);
        CHECK(container.getCamera(s_otherUUID) == camera);
        CHECK(!container.getCamera(s_uuid));

        // After deletion the camera's renames no longer reach the container.
        CHECK(container.delCamera(s_otherUUID));
        camera->setLegacyName(UString("porch"));
        CHECK(!container.getCamera(UString("porch")));
    }

    TEST_FIXTURE(Fixture, DeletionStopsAndUnlistsWhileOldSnapshotsKeepTheirCameras)
    {
        dvrSharedObject<dvrCamera> const lobby = add("lobby");
        dvrSharedObject<dvrCamera> const hall = add("hall");
        auto const before = container.getCameras();

        CHECK(!container.delCamera(UString("garage")));
        CHECK(!container.delCamera(UString()));
        CHECK(container.delCamera(UString("lobby")));
        CHECK_EQUAL(1, asTest(lobby).stops.load());
        CHECK_EQUAL(0, asTest(hall).stops.load());
        CHECK(!container.getCamera(UString("lobby")));
        CHECK(!container.getCamera(lobby->getName()));

        auto const after = container.getCameras();
        REQUIRE CHECK_EQUAL(1u, after->size());
        CHECK(after->front() == hall);
        CHECK_EQUAL(2u, before->size());
        CHECK(before->front() == lobby);
    }

    TEST_FIXTURE(Fixture, DeletionByDevice)
    {
        dvrSharedObject<dvrDevice> const other(new TestDevice("board"));
        dvrSharedObject<dvrCamera> const own = add("own");
        dvrSharedObject<dvrCamera> const foreign =
            container.addCamera(UString("camera"), boost::none, UString("foreign"), other);
        dvrSharedObject<dvrCamera> const loose =
            container.addCamera(UString("camera"), boost::none, UString("loose"), {});

        CHECK(container.delCameras(nullptr));
        CHECK_EQUAL(1, asTest(loose).stops.load());
        CHECK(!container.delCameras(nullptr));
        CHECK_EQUAL(2u, container.getCameras()->size());

        CHECK(container.delCameras(device.operator->()));
        CHECK_EQUAL(1, asTest(own).stops.load());
        CHECK_EQUAL(0, asTest(foreign).stops.load());
        CHECK(container.getCamera(UString("foreign")) == foreign);
    }

    TEST_FIXTURE(Fixture, ACameraListedTwiceLeavesOnceAtATime)
    {
        dvrSharedObject<dvrCamera> const camera = add("lobby");
        container.addCamera(camera);
        CHECK_EQUAL(2u, container.getCameras()->size());

        CHECK(container.delCamera(UString("lobby")));
        CHECK_EQUAL(1u, container.getCameras()->size());
        CHECK(container.getCamera(UString("lobby")) == camera);

        CHECK(container.delCamera(UString("lobby")));
        CHECK(container.getCameras()->empty());
        CHECK(!container.getCamera(UString("lobby")));
    }

    TEST(ANetworkCameraSelectsChannelZeroWhenListed)
    {
        objects_fixture::WithoutCore const withoutCore;
        dvrCameraContainer container(nullptr);
        dvrSharedObject<container_fixture::CameraDevice> const both(new container_fixture::CameraDevice);
        dvrSharedObject<dvrCamera> const camera = both;
        CHECK_EQUAL(-1, camera->getSelectedChannel());
        container.addCamera(camera);
        CHECK_EQUAL(0, camera->getSelectedChannel());

        dvrSharedObject<dvrCamera> const plain(new TestCamera(nullptr));
        container.addCamera(plain);
        CHECK_EQUAL(-1, plain->getSelectedChannel());
    }

    TEST_FIXTURE(Fixture, DestructionStopsOnlyTheCamerasWithoutADevice)
    {
        dvrSharedObject<dvrCamera> own;
        dvrSharedObject<dvrCamera> loose;
        {
            dvrCameraContainer scoped(&types);
            own = scoped.addCamera(UString("camera"), boost::none, boost::none, device);
            loose = scoped.addCamera(UString("camera"), boost::none, boost::none, {});
        }
        CHECK_EQUAL(0, asTest(own).stops.load());
        CHECK_EQUAL(1, asTest(loose).stops.load());
        CHECK(own.unique());
        CHECK(loose.unique());
        // The container no longer observes the cameras it dropped.
        own->setLegacyName(UString("after"));
    }
}
