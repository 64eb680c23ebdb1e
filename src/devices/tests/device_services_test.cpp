// Tests of what devices ask of the core through the installed device services: the core of backups
// made by their type, and services that are missing.
#include "devices/device_services.h"

#include "devices/camera.h"
#include "devices/camera_backup.h"
#include "devices/device.h"
#include "devices/device_backup.h"
#include "devices/tests/two_cores_fixture.h"
#include "devices/type_registry.h"
#include "objects/tests/core_services_fake.h"
#include "testing/assert_capture.h"

#include <UnitTest++/UnitTestPP.h>

#include <memory>

namespace {

using two_cores_fixture::FakeServices;
using two_cores_fixture::Fixture;

// The core an object belongs to; getCore is protected, so it is read through a derived class.
struct CoreOf : dvrObject {
    static dvrCore* of(dvrObject const& object) { return (object.*&CoreOf::getCore)(); }
};

} // namespace

SUITE(DeviceServices)
{
    TEST_FIXTURE(Fixture, BackupsMadeByTheirTypeBelongToTheServicesCore)
    {
        std::unique_ptr<dvrDevice> const device(createDeviceOfType(dvr::US("backup")));
        REQUIRE CHECK(dynamic_cast<dvrDevice_backup*>(device.get()) != nullptr);
        CHECK(CoreOf::of(*device) == &a);

        PeripheralFactory<dvrDevice> const* const type = getDeviceType(dvr::US("backup"));
        REQUIRE CHECK(type != nullptr && type->cameraCreator != nullptr);
        std::unique_ptr<dvrCamera> const camera(type->cameraCreator(device.get()));
        CHECK(dynamic_cast<dvrCamera_backup*>(camera.get()) != nullptr);
        CHECK(CoreOf::of(*camera) == &a);
        CHECK(camera->getDevice() == device.get());
    }

    TEST_FIXTURE(Fixture, ScopesPutBackWhatTheyFound)
    {
        FakeServices inner(b, a);
        {
            dvr::ScopedDeviceServices const scope(inner);
            CHECK(&dvr::deviceServices() == &inner);
        }
        CHECK(&dvr::deviceServices() == &services);
        CHECK(dvr::installDeviceServices(nullptr) == &services);
        CHECK(dvr::installDeviceServices(&services) == nullptr);
    }

    TEST(MissingServicesAreReportedAndReachNoCore)
    {
        objects_fixture::WithoutCore const withoutCore;
        dvr::DeviceServices* const previous = dvr::installDeviceServices(nullptr);
        {
            dvr::testing::ExpectAsserts asserts;
            std::unique_ptr<dvrDevice> const device(createDeviceOfType(dvr::US("backup")));
            CHECK(device != nullptr && CoreOf::of(*device) == nullptr);
            CHECK_EQUAL(1u, asserts.count());
        }
        dvr::installDeviceServices(previous);
    }
}
