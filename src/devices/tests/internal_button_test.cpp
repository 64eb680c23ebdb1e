// Tests of the software push button: presses, automatic release on the main-loop tick and the press
// test of rules.
#include "devices/internal_button.h"

#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "runtime/notifier.h"
#include "testing/case_check.h"
#include "tools/command.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>

namespace {

dvrCommand setLine(dvrObject const& object, char const* setting, char const* type, std::string const& value)
{
    dvrCommand command(dvr::US("set"));
    command << object.getSettingSet()->getID() << object.getName() << dvr::UString::fromASCII(setting)
            << dvr::UString::fromASCII(type) << dvr::UString::fromUTF8(value);
    return command;
}

std::string text(dvrObject const& object, char const* setting)
{
    return object.getSettingSet()->getS(dvr::UString::fromASCII(setting)).getUTF8();
}

int number(dvrObject const& object, char const* setting)
{
    return object.getSettingSet()->getI(dvr::UString::fromASCII(setting));
}

// A program without a core whose main loop ticks on `tick`.
struct ButtonFixture {
    objects_fixture::WithoutCore withoutCore;
    dvrNotifier tick;
    objects_fixture::MainLoopFake mainLoop{&tick};

    void tickOnce() { tick.notify(DVR_NOTIFY_REFRESH); }
};

} // namespace

SUITE(InternalButton)
{
    TEST_FIXTURE(ButtonFixture, ANewButtonIsUpWithAutomaticRelease)
    {
        dvrInternalButton button;
        CHECK_EQUAL(0, number(button, "state"));
        CHECK_EQUAL("UP", text(button, "statedescription"));
        CHECK_EQUAL(1, number(button, "automaticrelease"));
        CHECK_EQUAL(0, number(button, "presscounter"));
        CHECK_EQUAL("Button", text(button, "name"));
    }

    TEST_FIXTURE(ButtonFixture, AnAutomaticallyReleasedButtonGoesUpOnTheSecondTick)
    {
        dvrInternalButton button;
        button.press();
        CHECK_EQUAL(1, number(button, "state"));
        CHECK_EQUAL("DOWN", text(button, "statedescription"));
        tickOnce();
        CHECK_EQUAL(1, number(button, "state"));
        tickOnce();
        CHECK_EQUAL(0, number(button, "state"));
        CHECK_EQUAL("UP", text(button, "statedescription"));
        // Released, it has left the tick: later ticks change nothing.
        tickOnce();
        CHECK_EQUAL(0, number(button, "state"));

        // Two quick presses toggle down and up before any tick.
        button.press();
        button.press();
        CHECK_EQUAL(0, number(button, "state"));
        CHECK_EQUAL(3, button.getPressCount());
    }

    TEST_FIXTURE(ButtonFixture, APressIsReportedToTheFirstTestAfterIt)
    {
        dvrInternalButton button;
        button.press();
        // The first test only records the counter.
        CHECK(!button.isButtonPressed());
        button.press();
        CHECK(button.isButtonPressed());
        CHECK(!button.isButtonPressed());

        // Without automatic release a button held down reads pressed on every test.
        button.getSettingSet()->setI(dvr::US("automaticrelease"), 0);
        button.press();
        CHECK_EQUAL(1, number(button, "state"));
        CHECK(button.isButtonPressed());
        CHECK(button.isButtonPressed());
        tickOnce();
        tickOnce();
        CHECK_EQUAL(1, number(button, "state"));
        button.press();
        CHECK(button.isButtonPressed()); // the counter moved
        CHECK(!button.isButtonPressed());
    }

    TEST_FIXTURE(ButtonFixture, ThePressCounterRunsFromZeroToAThousand)
    {
        dvrInternalButton button;
        struct Case {
            int before;
            int after;
        } const cases[] = {{999, 1000}, {1000, 0}, {0, 1}};
        for (Case const& c : cases) {
            button.getSettingSet()->setI(dvr::US("presscounter"), c.before);
            button.press();
            CHECK_CASE_EQUAL(c.before, c.after, button.getPressCount());
        }
    }

    TEST_FIXTURE(ButtonFixture, ASetLineForPressPressesWhateverTheValue)
    {
        dvrInternalButton button;
        button.handleCommand(setLine(button, "press", "int", "0"));
        CHECK_EQUAL(1, button.getPressCount());
        button.handleCommand(setLine(button, "state", "int", "0"));
        CHECK_EQUAL(0, number(button, "state"));
        CHECK_EQUAL("UP", text(button, "statedescription"));
    }
}
