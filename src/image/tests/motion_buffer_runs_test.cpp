// The motion-grid timing runs: registered by the image unit ahead of every other unit's runs, and
// each one runs at a small repeat count.
#include "image/motion_buffer_speed_tests.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/string.h>

#include <string>
#include <vector>

SUITE(MotionBufferTimingRuns)
{
    TEST(TheImageUnitRegistersItsRunsFirst)
    {
        std::vector<performance::SpeedTest*> const& runs = performance::registeredRuns();
        // REQUIRE ends the test here if there are fewer than two runs, since the loop reads
        // runs[0] and runs[1].
        REQUIRE CHECK(runs.size() >= 2);
        char const* const names[] = {"dvrMotionBuffer_add", "dvrMotionBuffer_addSSE2"};
        for (std::size_t i = 0; i < 2; ++i) {
            // Both names become std::string so that their text is compared and not their
            // addresses.
            CHECK_CASE_EQUAL(names[i], std::string(names[i]), std::string(runs[i]->name()));
            CHECK_CASE_EQUAL(names[i], 10000000, runs[i]->repeatCount());
        }
    }

    TEST(BothVariantsRunAndCanRunAgain)
    {
        performance::SpeedTestdvrMotionBuffer_add add;
        performance::SpeedTestdvrMotionBuffer_addSSE2 addSSE2;
        std::vector<performance::SpeedTest*> runs;
        // The runs go into the local list with 300 repeats, so the registered ones with their
        // 10000000 repeats are not started.
        performance::Adder const addAdder(&add, 300, "dvrMotionBuffer_add", runs);
        performance::Adder const sse2Adder(&addSSE2, 300, "dvrMotionBuffer_addSSE2", runs);
        performance::runPerformanceTests(wxString(), runs);
        performance::runPerformanceTests(wxString("dvrMotionBuffer_addSSE2"), runs);
        // Both sums must be null once the runs are over, also for the test that was started a
        // second time by name.
        CHECK(add.sum() == nullptr && addSSE2.sum() == nullptr);
    }
}
