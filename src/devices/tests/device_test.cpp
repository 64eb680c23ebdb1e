// Tests of the device base: its settings, the watchdog check on a fixed clock, and the creation of
// devices by type key.
#include "devices/device.h"

#include "objects/setting.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"
#include "tools/clock.h"

#include <UnitTest++/UnitTestPP.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A device with a watchdog that notes how it was armed.
class Guarded : public dvrDevice {
public:
    Guarded() : dvrObject(nullptr), dvrDevice(nullptr) { addWatchDog(); }
    ~Guarded() override { deinit(); }
    dvr::UString getType() const override { return dvr::US("guarded"); }
    bool hasWatchDog() const override { return true; }
    bool enableWatchDog(int seconds) override
    {
        calls.push_back("enable " + std::to_string(seconds));
        return true;
    }
    bool disableWatchDog() override
    {
        calls.push_back("disable");
        return true;
    }
    std::vector<std::string> calls;
};

Guarded* s_made = nullptr;

dvrDevice* makeGuarded(char const*, void*)
{
    return s_made = new Guarded;
}

struct DeviceFixture {
    objects_fixture::WithoutCore withoutCore;
};

} // namespace

SUITE(Device)
{
    TEST_FIXTURE(DeviceFixture, ANewDeviceHasItsNumberHiddenInTheDeviceGroup)
    {
        Guarded device;
        dvrSettingSet const& settings = *device.getSettingSet();
        CHECK_EQUAL(-1, device.getID());
        int const begin = settings.getNum(dvr::US("grp_device"));
        REQUIRE CHECK(begin >= 0);
        std::shared_ptr<dvrSetting const> const group = settings.get(static_cast<unsigned>(begin));
        CHECK_EQUAL(DVR_GROUP_BEGIN, group->control_type);
        CHECK_EQUAL("Device settings", group->label.getUTF8());
        std::shared_ptr<dvrSetting const> const id = settings.get(dvr::US("ID"));
        REQUIRE CHECK(id);
        CHECK_EQUAL(DVR_HIDDEN, id->control_type);
        CHECK_EQUAL(DVR_VALUE_INT, id->value_type);
        CHECK((id->flags & DVR_SETTING_ADVANCED) != 0);
        CHECK_EQUAL(begin, settings.getContainingGroup(settings.getNum(dvr::US("ID"))));
        // Settings a concrete device adds come after the group's end.
        CHECK(settings.getNum(dvr::US("watchdog")) > settings.getGroupEnd(begin));
        CHECK_EQUAL(60, settings.getI(dvr::US("watchdogtime")));
    }

    TEST_FIXTURE(DeviceFixture, TheWatchdogIsCheckedAtMostOncePerSecond)
    {
        dvr::FixedClock clock(dvrTime(1'700'000'000, 0));
        Guarded device;
        device.getSettingSet()->setI(dvr::US("watchdog"), 1);
        device.getSettingSet()->setI(dvr::US("watchdogtime"), 45);
        device.checkWatchDog();
        clock.advance(dvrTime::convertMillis(999));
        device.checkWatchDog();
        CHECK((std::vector<std::string>{"enable 45"}) == device.calls);

        device.getSettingSet()->setI(dvr::US("watchdog"), 2);
        clock.advance(dvrTime::convertMillis(1));
        device.checkWatchDog();
        CHECK((std::vector<std::string>{"enable 45", "disable"}) == device.calls);
    }

    TEST_FIXTURE(DeviceFixture, DevicesAreMadeOnlyForRegisteredKeys)
    {
        DeviceTypeList const types{{0, "guarded", "Guarded", makeGuarded, nullptr, nullptr, dvr::Cameraness::NotCamera,
                                    dvr::DeviceCategory::IODevice}};
        std::unique_ptr<dvrDevice> const made(dvr::createDeviceOfType(types, dvr::US("guarded")));
        CHECK(made.get() == s_made);
        for (char const* key : {"", "Guarded", "unknown"}) {
            dvr::testing::LogCapture log;
            CHECK_CASE(key, dvr::createDeviceOfType(types, dvr::UString::fromASCII(key)) == nullptr);
            CHECK_CASE_EQUAL(key, 1u, log.messages().size());
            CHECK_CASE(key, log.contains(std::string("[DEVICE] Device type `") + key +
                                         "' not handled in createDeviceOfType()."));
        }
    }
}
