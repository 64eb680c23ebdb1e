// The dewarp-table timing runs: registered by the fisheye dewarper's unit right after the image
// unit's runs, and each one builds its table at a small size.
#include "dewarp/dewarp_speed_tests.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/string.h>

#include <string>
#include <vector>

// Checks the registered timing runs by name, order and repeat count, then drives the three table
// runs through a list of its own. The second test judges neither times nor table contents; the
// runs need only finish and the list still hold three.
SUITE(DewarpTimingRuns)
{
    TEST(TheDewarperRegistersItsRunsAfterTheImageUnits)
    {
        std::vector<std::string> names;
        std::vector<int> counts;
        for (performance::SpeedTest const* run : performance::registeredRuns()) {
            names.emplace_back(run->name());
            counts.push_back(run->repeatCount());
        }
        // The full list is compared in order, so adding, dropping or reordering a run fails here.
        std::vector<std::string> const expected = {"dvrMotionBuffer_add", "dvrMotionBuffer_addSSE2", "doDewarp_Simple",
                                                   "doDewarp", "doDewarp_SSE"};
        CHECK(expected == names);
        CHECK(std::vector<int>({10000000, 10000000, 1000, 1000, 1000}) == counts);
    }

    TEST(EachVariantBuildsItsTable)
    {
        // Small tables and a repeat count of 2 instead of 1000 keep this quick. The runs are
        // declared before the list that points to them, so they outlive it.
        performance::SpeedTestdoDewarp_Simple simple(64, 48);
        performance::SpeedTestdoDewarp general(performance::SpeedTestdoDewarp::Variant::General, 64, 48);
        performance::SpeedTestdoDewarp_SSE sse(64, 48);
        std::vector<performance::SpeedTest*> runs;
        performance::Adder const simpleAdder(&simple, 2, "doDewarp_Simple", runs);
        performance::Adder const generalAdder(&general, 2, "doDewarp", runs);
        performance::Adder const sseAdder(&sse, 2, "doDewarp_SSE", runs);
        performance::runPerformanceTests(wxString(), runs);
        performance::runPerformanceTests(wxString("doDewarp"), runs);
        CHECK_EQUAL(3u, runs.size());
    }
}
