// The timing runs: every unit's runs in registration order, and the picture checks' runs at small sizes.
#include "selfcheck/image_speed_tests.h"

#include "output_capture.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/string.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

SUITE(ImageTimingRuns)
{
    // Every unit's runs, registered before main, in one order whatever order the units are linked in.
    TEST(AllRunsAreRegisteredInOrderWithTheirCounts)
    {
        struct Run {
            std::string name;
            int count;
            bool operator==(Run const&) const = default;
        };
        std::vector<Run> const expected = {
            {"dvrMotionBuffer_add", 10000000}, {"dvrMotionBuffer_addSSE2", 10000000}, {"doDewarp_Simple", 1000},
            {"doDewarp", 1000},                {"doDewarp_SSE", 1000},                {"doCalcDiff", 1000},
            {"HalveBuf_byte", 1000},           {"HalveBuf_word", 1000},               {"HalveBuf_SSE2", 1000},
        };
        std::vector<Run> found;
        for (performance::SpeedTest const* run : performance::registeredRuns())
            found.push_back({run->name(), run->repeatCount()});
        REQUIRE CHECK_EQUAL(expected.size(), found.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            CHECK_CASE(expected[i].name, expected[i] == found[i]);
    }

    TEST(EachRunWorksOnSmallPicturesAndPrintsItsLine)
    {
        performance::SpeedTestdoCalcDiff calcDiff(176, 144);
        performance::SpeedTestHalveBuf_byte halveByte(32, 32);
        performance::SpeedTestHalveBuf_word halveWord(32, 32);
        performance::SpeedTestHalveBuf_SSE2 halveSSE2(48, 16);
        std::vector<performance::SpeedTest*> runs;
        performance::Adder const calcDiffAdder(&calcDiff, 2, "doCalcDiff", runs);
        performance::Adder const byteAdder(&halveByte, 2, "HalveBuf_byte", runs);
        performance::Adder const wordAdder(&halveWord, 2, "HalveBuf_word", runs);
        performance::Adder const sse2Adder(&halveSSE2, 2, "HalveBuf_SSE2", runs);

        dvr::testing::OutputCapture capture(1);
        performance::runPerformanceTests(wxString(), runs);
        std::istringstream output(capture.text());
        std::vector<std::string> prefixes;
        for (std::string line; std::getline(output, line);)
            prefixes.push_back(line.substr(0, line.find(':')));
        std::vector<std::string> const expected = {"Performance 2 x [doCalcDiff]", "Performance 2 x [HalveBuf_byte]",
                                                   "Performance 2 x [HalveBuf_word]",
                                                   "Performance 2 x [HalveBuf_SSE2]"};
        CHECK(expected == prefixes);
    }
}
