// A fixture of the tests of what devices ask of the core: two cores and device services that note
// every call by the core it names ("a" or "b"), in a program whose object model has no core services.
#pragma once

#include "devices/device.h"
#include "devices/device_services.h"
#include "objects/tests/core_services_fake.h"
#include "records/record_source.h"
#include "tools/command.h"

#include <string>
#include <vector>

// The core lies above the devices; these tests only need the addresses of two of them. A test file
// that includes this header stays out of the unity batches.
class dvrCore {};

namespace two_cores_fixture {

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

} // namespace two_cores_fixture
