// Tests of the core's rule services: action lines run through the console and are checked against
// the calling login's rights; lookups of things that do not exist find nothing.
#include "core/rule_probes.h"

#include "console_fixture.h"
#include "rules/rule_services.h"

#include <UnitTest++/UnitTestPP.h>

using dvr::testing::OutsideEffects;
using dvr::testing::StandInCore;
using dvr::testing::SystemLogin;

SUITE(RuleProbes)
{
    TEST(RuleLinesRunThroughTheConsoleAndAskItsRights)
    {
        // The calling login starts without the system flag, so the answers below depend on the
        // rights it has been granted.
        OutsideEffects effects;
        core_fixture::HeapHeld<StandInCore> const heldCore;
        StandInCore& core = heldCore.object();
        SystemLogin const user(false);
        dvr::RuleServices& services = dvr::coreRuleServices();

        // An empty owner stands for the system, and the recorded call shows it. The current login
        // itself may not run the same verb, as the check on "bookmark x" below shows.
        CHECK(services.runLineAs(dvr::UString(), dvr::US("bookmark Rule_fired")));
        CHECK(core.calls == std::vector<std::string>{"bookmark (system)"});
        CHECK(services.mayRunLine(dvr::US("pressbutton x")));
        CHECK(!services.mayRunLine(dvr::US("bookmark x")));
        // An unknown verb has no right to ask for, so the check lets it pass.
        CHECK(services.mayRunLine(dvr::US("nosuchverb x")));
        CHECK(!services.mayRunLine(dvr::US("adduser eve")));
        // The line refused just above is now allowed, so the rights are looked up at each call.
        core.granted.insert("c_users");
        CHECK(services.mayRunLine(dvr::US("adduser eve")));
        {
            SystemLogin const system;
            CHECK(services.mayRunLine(dvr::US("quit")));
        }

        // Unknown cameras, kinds, inputs and counters give an empty result, not an error or a
        // default value.
        CHECK(!services.settingI(dvr::US("camera"), dvr::US("nocam"), dvr::US("motion_detected")));
        CHECK(!services.settingI(dvr::US("printer"), dvr::US("x"), dvr::US("y")));
        CHECK(services.cameraObjectName(dvr::US("nocam")).empty());
        CHECK(!services.digitalInput(dvr::US("noio"), 0));
        CHECK(!services.counterValue(dvr::US("nocounter")));
        CHECK(!services.analyticsDetected(dvr::US("nothing@1")));
        CHECK(services.eventSignal() == &core.getEventSignal());
    }
}
