// Tests of how the local rules treat the cameras of another recorder seen over a link: the search for
// their analytics objects, and the camera access groups of older settings files that leave them out.
#include "link/camera_client.h"

#include "devices/tests/analytics_fixture.h"
#include "devices/tests/camera_fixture.h"
#include "link/device_client.h"
#include "objects/entity_manager.h"
#include "objects/local_host.h"
#include "users/legacy_camera_access_groups.h"

#include <UnitTest++/UnitTestPP.h>

#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using analytics_fixture::AnalyticsFixture;
using analytics_fixture::namesOf;
using camera_fixture::setLine;
using dvr::US;

// A local camera among the camera access groups of an older settings file.
struct LegacyGroupsFixture : camera_fixture::Services {
    LegacyGroupsFixture() { dvr::legacyCameraAccessGroups.clear(); }
    ~LegacyGroupsFixture() { dvr::legacyCameraAccessGroups.clear(); }

    dvrNotifier tick;
    objects_fixture::MainLoopFake mainLoop{&tick};
    std::unique_ptr<dvrEntityManager> manager = std::make_unique<dvrEntityManager>();
    dvr::LocalHost::ThreadOverride host{777};
    dvr::EntityManagerOverride managerOverride{manager.get()};
    camera_fixture::PlainCamera camera;
};

} // namespace

SUITE(RemoteCameraRules)
{
    // A local camera takes the objects naming it wherever they come from; a camera of another
    // recorder only those mirrored through its link that name its id there.
    TEST_FIXTURE(AnalyticsFixture, TheSearchFindsTheObjectsOfLocalAndRemoteCameras)
    {
        dvrDevice_client link(nullptr, dvrDevice_client::Mode::Ordinary);
        dvrDevice_client otherLink(nullptr, dvrDevice_client::Mode::Ordinary);
        dvrCamera_client remote(nullptr, &link);
        for (dvrObject* named : std::initializer_list<dvrObject*>{&link, &otherLink, &remote, &camera})
            named->setUUID(dvrObject::generateUUID());
        remote.getSettingSet()->setSn(US("original"), US("cam-7"));
        std::string const local = camera.getName().getUTF8();
        std::string const linkName = link.getName().getUTF8();

        auto const localOwn = add<analytics::MotionDetector_Object>(local);
        auto const mirroredOwn = add<analytics::TripWire_Object>(local, "some-link");
        add<analytics::MotionDetector_Object>("another-camera");
        auto const remoteOwn = add<analytics::MotionDetector_Object>("cam-7", linkName);
        auto const remoteWire = add<analytics::TripWire_Object>("cam-7", linkName);
        add<analytics::MotionDetector_Object>("cam-7");                                     // local
        add<analytics::MotionDetector_Object>("cam-7", otherLink.getName().getUTF8());      // other link
        add<analytics::MotionDetector_Object>(remote.getName().getUTF8(), linkName);        // local name
        dvrSharedObject<dvrObject> plain(new camera_fixture::PlainCamera());
        plain->setUUID(dvrObject::generateUUID());
        plain->getSettingSet()->addHidden(US("analytic_camera"), DVR_VALUE_STRING);
        plain->getSettingSet()->setSn(US("analytic_camera"), camera.getName());
        devices.listed.push_back(plain);

        api.queryMyAnalytics(&camera);
        CHECK(std::vector<std::string>{localOwn->getName().getUTF8()} == namesOf(api.getMotionDetectors()));
        CHECK(std::vector<std::string>{mirroredOwn->getName().getUTF8()} == namesOf(api.getTripwires()));

        AnalyticsAPI& remoteApi = remote.getAnalyticsAPI();
        remoteApi.queryMyAnalytics(&remote);
        CHECK(std::vector<std::string>{remoteOwn->getName().getUTF8()} == namesOf(remoteApi.getMotionDetectors()));
        CHECK(std::vector<std::string>{remoteWire->getName().getUTF8()} == namesOf(remoteApi.getTripwires()));
        // A second search changes nothing.
        remoteApi.queryMyAnalytics(&remote);
        CHECK_EQUAL(1u, remoteApi.getMotionDetectors().size());
    }

    TEST_FIXTURE(LegacyGroupsFixture, LegacyGroupsListTheCamerasButNotThoseOfARemoteRecorder)
    {
        // On the heap: the thread checker keeps the locks of stack objects of earlier tests.
        auto const remotePtr = std::make_unique<dvrCamera_client>(nullptr, nullptr);
        auto const secondPtr = std::make_unique<camera_fixture::PlainCamera>();
        dvrCamera_client& remote = *remotePtr;
        camera_fixture::PlainCamera& second = *secondPtr;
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
