// Tests of the device container: numbering by type id, default names, identities and lookups,
// positions, the single-instance types, refused duplicates and removal with deinitialisation.
#include "devices/device_container.h"

#include "devices/tests/container_fixture.h"
#include "objects/tests/core_services_fake.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>
#include <vector>

using container_fixture::TestDevice;
using dvr::UString;

namespace {

// An id is the type id times 65536 plus a running number, so the first device of type 1399 gets
// 91684865. The product for 6522 still fits a 32-bit int.
constexpr int s_rtspBase = 1399 * 65536;
constexpr int s_clientBase = 6522 * 65536;

// Needs a valid handle, as it dereferences it. The cast throws std::bad_cast if the device is not
// a TestDevice, which would mean that its type key has no test creator in deviceTypes().
TestDevice& asTest(dvrSharedObject<dvrDevice> const& device)
{
    return dynamic_cast<TestDevice&>(*device);
}

std::vector<std::string> typesInOrder(dvrDeviceContainer const& container)
{
    std::vector<std::string> types;
    for (auto const& device : *container.getDevices())
        types.push_back(device->getType().getUTF8());
    return types;
}

// The container keeps a pointer to types, so types has to be declared first: members are destroyed
// in reverse order, and the container must go before the list it points to.
struct Fixture {
    objects_fixture::WithoutCore const withoutCore;
    DeviceTypeList types = container_fixture::deviceTypes();
    dvrDeviceContainer container{&types};
};

} // namespace

SUITE(DeviceContainer)
{
    TEST_FIXTURE(Fixture, NumbersAndNamesTakeTheLowestFreeValueOfTheirType)
    {
        // Each step: "+key" adds a device of the type, "-n" removes the device added at step n.
        struct Step {
            char const* action;
            int id;
            char const* name;
        };
        // Step 3 removes the device of step 0, so step 4 gets number 1 and its name back, and step
        // 5 goes on with 3 because 2 is still taken. The client numbers run separately from 1. A
        // null name is not compared.
        Step const steps[] = {
            {"+rtsp", s_rtspBase + 1, "Generic RTSP camera 1"},
            {"+rtsp", s_rtspBase + 2, "Generic RTSP camera 2"},
            {"+client", s_clientBase + 1, nullptr},
            {"-0", 0, nullptr},
            {"+rtsp", s_rtspBase + 1, "Generic RTSP camera 1"},
            {"+rtsp", s_rtspBase + 3, "Generic RTSP camera 3"},
            {"+client", s_clientBase + 2, nullptr},
        };
        std::vector<dvrSharedObject<dvrDevice>> added;
        for (Step const& step : steps) {
            std::string const action = step.action;
            if (action[0] == '-') {
                CHECK_CASE(action, container.delDevice(added.at(std::stoul(action.substr(1)))->getName()));
                // An empty handle takes the place of the removal step, so that the index in added
                // stays equal to the step number that "-n" refers to.
                added.push_back({});
                continue;
            }
            dvrSharedObject<dvrDevice> const device = container.addDevice(UString::fromASCII(action.substr(1)), {});
            added.push_back(device);
            CHECK_CASE(action, device.isValid());
            if (!device)
                continue;
            CHECK_CASE_EQUAL(action, step.id, device->getID());
            if (step.name != nullptr)
                CHECK_CASE_EQUAL(action, std::string(step.name), asTest(device).name());
            // An empty id text still gives the device a UUID, and adding a device does not
            // initialise it.
            CHECK_CASE(action, device->hasUUID());
            CHECK_CASE(action, !device->initialized());
        }
        // Six devices were added and one was removed.
        CHECK_EQUAL(5u, container.getDevices()->size());
    }

    TEST_FIXTURE(Fixture, NumberingAndNamingFollowChangesOfListedDevices)
    {
        // Each step changes a listed device's "ID" or "name" through its settings (as a settings file
        // replay does after adding it) or removes it, then adds one more device and checks what it got.
        struct Step {
            char const* what;
            int device;       // index into the devices added so far
            char const* key;  // "ID", "name" or "-" for removal
            char const* value;
            int id;
            char const* name;
        };
        // The loop below starts with four devices numbered and named 1 to 4, and each step builds
        // on the ones before. The "7" is a plain id outside the range of the type, not s_rtspBase
        // + 7. That is why the fourth step can still get s_rtspBase + 7, and why the last step,
        // which sets 7 again, gets 8: the numbers 1 to 7 are held by other devices by then.
        Step const steps[] = {
            {"renumbered away frees its id", 0, "ID", "7", s_rtspBase + 1, "Generic RTSP camera 5"},
            {"renamed away frees its name", 1, "name", "Hall", s_rtspBase + 5, "Generic RTSP camera 2"},
            {"renumbered onto the next free id", 2, "ID", "", s_rtspBase + 3, "Generic RTSP camera 6"},
            {"renamed onto the next free name", 3, "name", "Generic RTSP camera 7", s_rtspBase + 7,
             "Generic RTSP camera 4"},
            {"removal frees both", 2, "-", "", s_rtspBase + 6, "Generic RTSP camera 3"},
            {"ids and names taken by changes stay taken", 0, "ID", "7", s_rtspBase + 8, "Generic RTSP camera 8"},
        };
        std::vector<dvrSharedObject<dvrDevice>> devices;
        for (int i = 0; i < 4; ++i)
            devices.push_back(container.addDevice(UString("rtsp"), {}));
        for (Step const& step : steps) {
            // Refers into the vector, so it must not be used after the push_back() below, which
            // may move the elements.
            dvrSharedObject<dvrDevice> const& target = devices.at(static_cast<std::size_t>(step.device));
            std::string const key = step.key;
            if (key == "-") {
                CHECK_CASE(step.what, container.delDevice(target->getName()));
            } else {
                // An empty value stands for the id the next device would get.
                std::string value = step.value;
                if (*step.value == '\0') {
                    // The lock covers just the question for the free id and is released before the
                    // setting is changed. In the third step the answer is s_rtspBase + 6: device 2
                    // moves there and the added device takes its old number 3.
                    dvrMutexLocker locker(container.getMutex());
                    value = std::to_string(container.getNextID(1399));
                }
                target->getSettingSet()->setS(UString::fromASCII(key), UString::fromASCII(value));
            }
            dvrSharedObject<dvrDevice> const added = container.addDevice(UString("rtsp"), {});
            REQUIRE CHECK(added.isValid());
            devices.push_back(added);
            CHECK_CASE_EQUAL(step.what, step.id, added->getID());
            CHECK_CASE_EQUAL(step.what, std::string(step.name), asTest(added).name());
        }
    }

    TEST_FIXTURE(Fixture, FreeIdsOfNegativeAndUnknownTypes)
    {
        dvrMutexLocker locker(container.getMutex());
        // The same formula applies to a negative type id: -1 * 65536 + 1 is -65535.
        CHECK_EQUAL(-65535, container.getNextID(-1));
        CHECK_EQUAL(1, container.getNextID(0));

        // An unregistered type numbers from type id 0.
        dvrSharedObject<dvrDevice> const stray(new TestDevice("unregistered"));
        container.addDevice(stray);
        CHECK_EQUAL(1, stray->getID());
        // The stray device now holds 1 in the range of type id 0, so the next free id there is 2.
        CHECK_EQUAL(2, container.getNextID(0));
    }

    TEST_FIXTURE(Fixture, ListedDevicesKeepAGivenIdAndGoToTheirPosition)
    {
        struct Case {
            char const* name;
            std::optional<unsigned> position;
            std::vector<std::string> order;
        };
        // Two devices are listed before the insertion, so position 2 is the end, and a larger one
        // is treated like it instead of being refused.
        Case const cases[] = {
            {"no position appends", std::nullopt, {"rtsp", "client", "server"}},
            {"position 0 goes first", 0u, {"server", "rtsp", "client"}},
            {"position 1 goes between", 1u, {"rtsp", "server", "client"}},
            {"position at the end appends", 2u, {"rtsp", "client", "server"}},
            {"position past the end appends", 99u, {"rtsp", "client", "server"}},
        };
        for (Case const& test : cases) {
            // Each case needs its own container, since the position is counted from the same two
            // devices.
            dvrDeviceContainer fresh(&types);
            fresh.addDevice(UString("rtsp"), {});
            fresh.addDevice(UString("client"), {});
            dvrSharedObject<dvrDevice> const device(new TestDevice("server"));
            // This id lies in the range of another type and is the one the first rtsp device got.
            // The container keeps it nevertheless: numbering applies to devices that come without
            // an id.
            device->getSettingSet()->setI(UString("ID"), s_rtspBase + 1);
            fresh.addDevice(device, test.position);
            CHECK_CASE(test.name, typesInOrder(fresh) == test.order);
            CHECK_CASE_EQUAL(test.name, s_rtspBase + 1, device->getID());
        }
    }

    TEST_FIXTURE(Fixture, IdTextsGiveTheIdentityDevicesAreFoundBy)
    {
        UString const uuid("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
        // A text in UUID form becomes the device's name. Another text, such as "frontdoor", is
        // kept as the legacy name beside a generated UUID, and an empty one gives a generated UUID
        // alone.
        dvrSharedObject<dvrDevice> const byUUID = container.addDevice(UString("rtsp"), uuid);
        dvrSharedObject<dvrDevice> const byLegacy = container.addDevice(UString("rtsp"), UString("frontdoor"));
        dvrSharedObject<dvrDevice> const fresh = container.addDevice(UString("rtsp"), {});
        REQUIRE CHECK(byUUID && byLegacy && fresh);
        CHECK(byUUID->getName() == uuid);
        CHECK(byLegacy->getLegacyName() == UString("frontdoor"));
        CHECK(byLegacy->hasUUID());

        struct Case {
            char const* name;
            UString lookup;
            dvrSharedObject<dvrDevice> expected;
        };
        // A device with a legacy name is found by either of its two names. The comparison is
        // exact, so the upper-case spelling of a listed UUID finds nothing, and neither does an
        // empty name.
        Case const cases[] = {
            {"UUID text", uuid, byUUID},
            {"legacy name", UString("frontdoor"), byLegacy},
            {"UUID beside a legacy name", byLegacy->getName(), byLegacy},
            {"generated UUID", fresh->getName(), fresh},
            {"unknown name", UString("backdoor"), {}},
            {"empty name", UString(), {}},
            {"upper-case UUID text", UString("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"), {}},
        };
        for (Case const& test : cases)
            CHECK_CASE(test.name, container.getDevice(test.lookup) == test.expected);
    }

    TEST_FIXTURE(Fixture, AnIdTextThatNamesAListedDeviceIsRefused)
    {
        UString const uuid("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
        dvrSharedObject<dvrDevice> const first = container.addDevice(UString("rtsp"), UString("frontdoor"));
        dvrSharedObject<dvrDevice> const second = container.addDevice(UString("client"), uuid);
        REQUIRE CHECK(first && second);

        // These are the legacy name, the given UUID, and the generated UUID of the device that has
        // a legacy name. The second belongs to a client while an rtsp device is being added, so
        // the check is not limited to one type.
        for (UString const& id : {UString("frontdoor"), uuid, first->getName()}) {
            dvr::testing::LogCapture log;
            CHECK_CASE(id.getUTF8(), !container.addDevice(UString("rtsp"), id));
            CHECK_CASE(id.getUTF8(), log.contains("exists already"));
        }
        // The refusals must leave the list and the lookups as they were.
        CHECK_EQUAL(2u, container.getDevices()->size());
        CHECK(container.getDevice(UString("frontdoor")) == first);
        CHECK(container.getDevice(uuid) == second);
    }

    TEST_FIXTURE(Fixture, OnlyTheServerAndTheWebServerAreSingleInstance)
    {
        struct Case {
            char const* key;
            bool secondListed;
        };
        Case const cases[] = {
            {"server", false}, {"httpserver", false}, {"rtspserver", true}, {"smtpserver", true}, {"rtsp", true}};
        for (Case const& test : cases) {
            CHECK_CASE(test.key, container.addDevice(UString::fromASCII(test.key), {}).isValid());
            // Capturing starts after the first device was added, so the message can only come from
            // the second attempt.
            dvr::testing::LogCapture log;
            CHECK_CASE_EQUAL(test.key, test.secondListed,
                             container.addDevice(UString::fromASCII(test.key), {}).isValid());
            CHECK_CASE_EQUAL(test.key, !test.secondListed, log.contains("Cannot add more than one device of type"));
        }
        // Five first devices plus the second ones of the three types that allow more: 5 + 3.
        CHECK_EQUAL(8u, container.getDevices()->size());
    }

    TEST_FIXTURE(Fixture, TypesWithoutACreatorGiveNothing)
    {
        for (char const* key : {"nosuchtype", "modbus"}) {
            dvr::testing::LogCapture log;
            CHECK_CASE(key, !container.addDevice(UString::fromASCII(key), {}));
            // Two messages are expected for one attempt: the creation reports the type it cannot
            // make, and addDevice() then reports that it got no device.
            CHECK_CASE(key, log.contains("not handled in createDeviceOfType()"));
            CHECK_CASE(key, log.contains("not handled in dvrDeviceContainer::addDevice()"));
        }
        CHECK(container.getDevices()->empty());
    }

    TEST_FIXTURE(Fixture, RemovalDeinitialisesAndLeavesOlderSnapshotsAlone)
    {
        // Removal answers whether something was removed, so an empty container gives false for
        // both calls.
        CHECK(!container.delDevices());
        CHECK(!container.delDevice(UString("frontdoor")));

        dvrSharedObject<dvrDevice> const first = container.addDevice(UString("rtsp"), UString("frontdoor"));
        dvrSharedObject<dvrDevice> const second = container.addDevice(UString("rtsp"), UString("backdoor"));
        dvrSharedObject<dvrDevice> const third = container.addDevice(UString("client"), UString("remote"));
        // A snapshot of the list as it is now. Later removals must not change it, because a caller
        // may still be going through it; its size is still 3 after the removal below.
        auto const before = container.getDevices();

        CHECK(!container.delDevice(UString("garage")));
        CHECK(container.delDevice(UString("backdoor")));
        // The removed device is stopped although it was never initialised, and the others are left
        // alone.
        CHECK_EQUAL(1, asTest(second).stops.load());
        CHECK_EQUAL(0, asTest(first).stops.load());
        CHECK(!container.getDevice(UString("backdoor")));
        CHECK(typesInOrder(container) == (std::vector<std::string>{"rtsp", "client"}));
        CHECK_EQUAL(3u, before->size());

        CHECK(container.delDevices());
        CHECK(container.getDevices()->empty());
        CHECK_EQUAL(1, asTest(first).stops.load());
        // Still 1: the second device had left the list, so delDevices() does not stop it again.
        CHECK_EQUAL(1, asTest(second).stops.load());
        CHECK_EQUAL(1, asTest(third).stops.load());
    }

    TEST_FIXTURE(Fixture, DestructionDeinitialisesWhatIsListed)
    {
        // Declared outside the block so that the device outlives the container and its stop count
        // can still be read.
        dvrSharedObject<dvrDevice> device;
        {
            dvrDeviceContainer scoped(&types);
            device = scoped.addDevice(UString("rtsp"), {});
            REQUIRE CHECK(device.isValid());
        }
        CHECK_EQUAL(1, asTest(device).stops.load());
        // The container has given up its own reference, so this handle is the last one.
        CHECK(device.unique());
    }
}
