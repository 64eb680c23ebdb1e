// Tests of what devices ask of the core through the installed device services: a link's record
// source and cameras, the core of backups made by their type, and services that are missing.
#include "devices/device_services.h"

#include "devices/camera.h"
#include "devices/camera_backup.h"
#include "devices/device.h"
#include "devices/device_backup.h"
#include "devices/device_client.h"
#include "devices/type_registry.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "records/record_source.h"
#include "testing/assert_capture.h"
#include "tools/command.h"

#include <UnitTest++/UnitTestPP.h>

#include <memory>
#include <string>
#include <vector>

// The core lies above this area; these tests only need the addresses of two of them.
class dvrCore {};

namespace {

// Notes every call as "<verb> <core> <argument>", the cores named "a" and "b".
class FakeServices : public dvr::DeviceServices {
public:
    FakeServices(dvrCore& a, dvrCore& b) : m_a(a), m_b(b) {}

    dvrCore* core() override { return &m_a; }
    bool addRecordSource(dvrCore& core, dvrRecordSource const& source) override
    {
        calls.push_back("add " + nameOf(core) + " " + source.toString().getUTF8());
        return true;
    }
    bool removeRecordSource(dvrCore& core, dvrRecordSource const& source) override
    {
        calls.push_back("remove " + nameOf(core) + " " + source.toString().getUTF8());
        return true;
    }
    bool delCameras(dvrCore& core, dvrDevice const* device) override
    {
        calls.push_back("delcameras " + nameOf(core) + " " + device->getName().getUTF8());
        return true;
    }
    void deleteObjectLater(dvrCore& core, dvrSharedObject<dvrObject> const& object) override
    {
        calls.push_back("delete " + nameOf(core) + " " + object->getName().getUTF8());
    }
    dvrSharedObject<dvrObject> object(dvrCore&, dvr::UString const&) override { return {}; }
    void queueCommand(dvrCommand const& command) override { calls.push_back("queue " + command.command.getUTF8()); }

    std::vector<std::string> calls;

private:
    std::string nameOf(dvrCore const& core) const { return &core == &m_a ? "a" : &core == &m_b ? "b" : "?"; }

    dvrCore& m_a;
    dvrCore& m_b;
};

// Two cores and the services, in a program whose object model has no core services.
struct Fixture {
    objects_fixture::WithoutCore withoutCore;
    dvrCore a;
    dvrCore b;
    FakeServices services{a, b};
    dvr::ScopedDeviceServices installed{services};
};

// The core an object belongs to; getCore is protected, so it is read through a derived class.
struct CoreOf : dvrObject {
    static dvrCore* of(dvrObject const& object) { return (object.*&CoreOf::getCore)(); }
};

// A connected link object that stands in for a socket and a thread.
class ConnectedStandIn : public dvrConnection {
public:
    ConnectedStandIn() : dvrConnection(State::Connected) {}
    bool isConsistent() const override { return true; }
};

dvrSharedObject<dvrConnection> connection()
{
    return dvrSharedObject<dvrConnection>(new ConnectedStandIn);
}

} // namespace

SUITE(DeviceServices)
{
    TEST_FIXTURE(Fixture, LinksChangeTheRecordSourcesAndCamerasOfTheirOwnCore)
    {
        dvrSharedObject<dvrDevice_client> const link(new dvrDevice_client(&b, dvrDevice_client::Mode::Ordinary));
        link->setUUID(dvrObject::generateUUID());
        std::string const name = link->getName().getUTF8();

        // Only a change between connected and not connected reaches the core.
        link->setConnection(connection());
        link->setConnection(connection());
        link->getSettingSet()->setI(dvr::US("disconnect"), 1);
        link->getSettingSet()->setI(dvr::US("disconnect"), 1);
        std::vector<std::string> const expected{"add b " + name, "remove b " + name, "delcameras b " + name};
        CHECK(expected == services.calls);

        // A link without a core only changes its connection.
        services.calls.clear();
        dvrDevice_client loose(nullptr, dvrDevice_client::Mode::Ordinary);
        loose.setConnection(connection());
        loose.getSettingSet()->setI(dvr::US("disconnect"), 1);
        CHECK(loose.getConnectionState() == dvrConnection::State::Disconnected);
        CHECK(services.calls.empty());
    }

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
