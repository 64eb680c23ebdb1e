// The ONVIF server device's settings: only "requireauth" 0 lets requests in without a login, and the
// discovery endpoint is this recorder's own, the same at every start.
#include "onvifdevice/onvif_device.h"

#include "devices/tests/device_services_fake.h"
#include "objects/tests/core_services_fake.h"
#include "testing/case_check.h"
#include "tools/command.h"

#include <UnitTest++/UnitTestPP.h>

namespace {

// Changes the device's settings through the "set" command, the way in that handleCommand offers,
// and reads them back through the getters. The fixture supplies fake services and no core, so the
// device runs alone.
struct DeviceFixture {
    void set(char const* name, char const* value)
    {
        dvrCommand command(dvr::US("set"));
        command << dvr::US("device") << device.getName() << dvr::UString::fromUTF8(name) << dvr::US("int")
                << dvr::UString::fromUTF8(value);
        device.handleCommand(command);
    }

    // Members are built from top to bottom and destroyed in reverse, so the fake services are in
    // place for the whole life of the device.
    objects_fixture::WithoutCore noCore;
    dvr::Installed<dvr::DeviceServices, devices_fixture::DeviceServicesFake> services;
    dvr::ONVIFDevice device;
};

} // namespace

SUITE(OnvifDevice)
{
    TEST_FIXTURE(DeviceFixture, OnlyZeroTurnsTheLoginOff)
    {
        // Before any command, the login is required and discovery is on.
        CHECK(device.isRequireAuthentication());
        CHECK(device.isDiscoverable());
        struct Case {
            char const* value;
            bool required;
        } const cases[] = {{"0", false}, {"1", true}, {"2", true}, {"-1", true}};
        for (Case const& c : cases) {
            set("requireauth", c.value);
            CHECK_CASE_EQUAL(c.value, c.required, device.isRequireAuthentication());
        }
        set("discoverable", "0");
        CHECK(!device.isDiscoverable());
        set("discoverable", "1");
        CHECK(device.isDiscoverable());
    }

    TEST_FIXTURE(DeviceFixture, TheEndpointIsAStableUuidOfThisDevice)
    {
        std::string const address = device.endpointAddress().getUTF8();
        // Nine characters of "urn:uuid:" and 36 of the UUID in its hyphenated form.
        CHECK_EQUAL(45u, address.size());
        CHECK(address.rfind("urn:uuid:", 0) == 0);
        CHECK_EQUAL(address, device.endpointAddress().getUTF8());
        dvr::ONVIFDevice other;
        // A second device with a fresh UUID has to give another endpoint, so the address depends
        // on the device and is not a constant.
        other.setUUID(dvrObject::generateUUID());
        CHECK(other.endpointAddress().getUTF8() != address);
    }
}
