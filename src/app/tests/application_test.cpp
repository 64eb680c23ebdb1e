// Tests of the application's exit status, the main loop's refresh step, the daemon's command-line
// extras and build hooks, and the brand flags.
#include "app/application.h"
#include "app/brand_names.h"

#include "runtime/login_state.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/cmdline.h>

#include <cstring>
#include <map>

SUITE(Application)
{
    TEST(TheExitKindGivesTheExitStatus)
    {
        // Each known kind has its own status; kinds outside the known range, here 3 and -1, must
        // end as 1, so that an unexpected kind does not look like a success.
        struct Case {
            int kind;
            int status;
        } const cases[] = {{0, 0}, {1, 1}, {2, 72}, {3, 1}, {-1, 1}};
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(std::to_string(c.kind), c.status, exitStatusOfKind(c.kind));
    }

    TEST(TheRefreshStepRestoresTheSystemFlag)
    {
        // Both values are tried, since a step that simply left the flag cleared would pass with
        // false alone.
        for (bool const before : {false, true}) {
            dvr::LoginState::current().forceAdminMode = before;
            runMainLoopRefresh();
            CHECK_EQUAL(before, dvr::LoginState::current().forceAdminMode);
        }
        // The login state outlives this test, so the flag must not stay set for the tests that
        // follow.
        dvr::LoginState::current().forceAdminMode = false;
    }

    TEST(TheDaemonSwitchIsAcceptedAndTheHooksAreInert)
    {
        char arg0[] = "voreltd";
        char arg1[] = "-D";
        char* argv[] = {arg0, arg1, nullptr};
        wxCmdLineParser parser(2, argv);
        addAdditionalGUIorDaemonArguments(parser);
        // Parse returns 0 for an accepted command line; false keeps it from showing a usage
        // message on an error.
        CHECK_EQUAL(0, parser.Parse(false));
        CHECK(parser.Found("D"));
        CHECK(shouldStartWatchdog());
        CHECK(constructPluginDev("anything", nullptr) == nullptr);
        CHECK_EQUAL("YRA", getUIName().getUTF8());
    }

    TEST(BrandFlagsKeepBooleansOnlyAndLaterTextsAddOrOverwrite)
    {
        // One map goes through all steps, so each expected value includes what earlier texts left.
        // The unreadable "roskaa" keeps "tosi on" as true, the fourth text turns it to false, and
        // the last adds only "b": the number 1 and the text "true" are not booleans, and the
        // comments do not disturb the reading.
        std::map<dvr::UString, bool> flags;
        struct Step {
            char const* text;
            std::map<dvr::UString, bool> expected;
        } const steps[] = {
            {"{\"abc\": \"dfg\"}", {}},
            {"{\n\t\"hij\": \"klm\",\n\"tosi on\": true,\n\t\"K\xc3\xa4rs\xc3\xa4\": \"m\xc3\xa4ki\"\n}",
             {{"tosi on", true}}},
            {"roskaa", {{"tosi on", true}}},
            {"{\"abc\": \"123\", \"tosi on\": false}", {{"tosi on", false}}},
            {"/* comment */ {\"n\": 1, \"t\": \"true\", \"b\": true // line\n}", {{"tosi on", false}, {"b", true}}},
        };
        for (Step const& step : steps) {
            dvr::parseBrandConfig(flags, step.text, std::strlen(step.text));
            CHECK_CASE(step.text, step.expected == flags);
        }
    }
}
